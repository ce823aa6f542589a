/*
 * Keeps a trading system in one text file, the script lines first and an INI part from the
 * "[Config]" line on, and carries it through its life on a chart. Opening a history picks the file
 * name, loads the file or falls back to the template, and compiling then sizes the layers and runs
 * the compiler. All steps work on one TradingSystemDocument, whose modified flag decides whether
 * the user is asked to save. Saving writes the new text beside the old file before the names are
 * changed. Questions, errors and log lines go through TradingSystemUi, so no window is needed
 * here.
 */
#include "core/script/TradingSystemFile.h"

#include "core/common/NumberFormat.h"
#include "core/script/TemplateSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelon::core {

namespace {

constexpr std::string_view kSyntaxTypeDefault = "PascalScript";
constexpr std::string_view kWarningTitle = "Предупреждение";

std::string configSection()
{
    return std::string(kConfigSection);
}

bool fileExists(const std::string& path)
{
    struct stat info { };
    // stat follows symbolic links, so a link to a regular file counts; a folder does not, nor does
    // a path that cannot be examined.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Error saveError(const std::string& path, int errorNumber)
{
    return makeError("tsfile.save", "Не удалось сохранить файл \"" + path + "\": " + std::strerror(errorNumber), path);
}

// Appends a section with raw lines at the end of the INI text (so that parameters whose names
// differ only in letter case are all written, as the program always wrote them).
void appendSection(IniFile& ini, std::string_view section, const std::vector<std::string>& lines)
{
    // Works on the text rather than through the key functions and then parses the result again, so
    // ini is replaced as a whole.
    std::string text = ini.toText();
    const bool crlf = text.find("\r\n") != std::string::npos;
    const std::string eol = crlf ? "\r\n" : "\n";
    // Without this the section header would be glued to an unfinished last line and not be
    // recognised.
    if (!text.empty() && text.back() != '\n')
        text += eol;
    text += "[" + std::string(section) + "]" + eol;
    for (const auto& line : lines)
        text += line + eol;
    IniFile rebuilt = IniFile::fromText(text);
    // The object parsed from text knows neither its file nor its encoding; a later save() needs
    // both.
    rebuilt.setPath(ini.path());
    rebuilt.setEncoding(ini.encoding());
    ini = std::move(rebuilt);
}

// The part of a file from its "[Config]" line on, as an INI text.
IniFile settingsPart(const std::vector<std::string>& lines, std::size_t from)
{
    // When from equals lines.size(), that is when there is no "[Config]" line, the text stays
    // empty and readTSSettings finds no section.
    std::string text;
    for (std::size_t i = from; i < lines.size(); ++i)
        text += lines[i] + "\n";
    return IniFile::fromText(text);
}

std::vector<std::string> splitFileLines(std::string_view text, bool& crlf)
{
    // One CR LF anywhere marks the whole file as CR LF, so a file with mixed line ends gets
    // uniform ones at the next save. Unlike splitScriptLines, a lone CR does not end a line here.
    crlf = text.find("\r\n") != std::string_view::npos;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

std::string changeExtension(std::string_view path, std::string_view extension)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot counts only behind the last slash: "/s/ts.pas" with ".bak" gives "/s/ts.bak", but
    // "/s.v2/ts" gives "/s.v2/ts.bak" because its dot belongs to the folder.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        return std::string(path.substr(0, dot)) + std::string(extension);
    return std::string(path) + std::string(extension);
}

std::string fileNameOf(std::string_view path)
{
    // Backslashes count as separators too, so "C:\h\EURUSD.txt" gives "EURUSD.txt".
    const auto slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Writes bytes to a new temporary file beside path; returns its name.
Result<std::string> writeTemporary(const std::string& path, std::string_view bytes, const std::string& suffix)
{
    // mkstemp replaces the six X in place, so the string must be writable and holds the real name
    // afterwards. Lying beside path, the file can later be renamed without leaving the file
    // system.
    std::string temporary = path + suffix + "XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return saveError(path, errno);
    if (!writeFully(fd, bytes)) {
        // Kept before close and unlink, which may change errno.
        const int saved = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return saveError(path, saved);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        return saveError(path, saved);
    }
    return temporary;
}

// mkstemp creates its file for the owner alone, so the copy must be given the mode of its model.
// When the model cannot be examined, the mode is that of an ordinary new file: with a umask of
// 022, 0666 becomes 0644.
void giveModeOf(const std::string& temporary, const std::string& model)
{
    struct stat existing { };
    if (::stat(model.c_str(), &existing) == 0) {
        ::chmod(temporary.c_str(), existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temporary.c_str(), 0666 & ~mask);
    }
}

// A failed write reported as a failed save.
Error saveFailed(const std::string& path, const Error& error)
{
    std::string message = error.message;
    static constexpr std::string_view kWrite = "Не удалось записать файл";
    // rfind with position 0 tests only the start of the message; any other message is passed on
    // unchanged, under the code of a save error.
    if (message.rfind(kWrite, 0) == 0)
        message.replace(0, kWrite.size(), "Не удалось сохранить файл");
    return makeError("tsfile.save", message, path);
}

// A second name for the current file, to become its ".bak": a hard link where the file system
// has them, otherwise a copy with the same bytes and mode.
Result<std::string> keepPreviousFile(const std::string& path)
{
    static std::atomic<unsigned> counter { 0 };
    // Process id and counter keep the names of simultaneous saves apart, in this process and in
    // others. The ".bak-" part must match the one saveTS passes to removeKilledWritersLeftovers.
    const std::string linkName = path + ".bak-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // A hard link names the same file data, so when the new file is later renamed over path, the
    // old content lives on under linkName.
    if (::link(path.c_str(), linkName.c_str()) == 0)
        return linkName;
    auto bytes = readFileBytes(path);
    if (!bytes)
        return makeError("tsfile.save", bytes.error().message, path);
    auto copy = writeTemporary(path, *bytes, ".bak");
    if (copy)
        giveModeOf(*copy, path);
    return copy;
}

// Returns the byte index behind the first count characters of UTF-8 text, or the text's size if it
// has fewer. Bytes of the form 10xxxxxx continue a character: skipping 2 in "Имя" gives 4, as each
// Cyrillic letter takes two bytes.
std::size_t skipCodePoints(std::string_view text, std::size_t count)
{
    std::size_t i = 0;
    while (i < text.size() && count > 0) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        --count;
    }
    return i;
}

} // namespace

// Returns false and leaves settings untouched when there is no config section. Otherwise missing
// keys get their defaults, not the values settings held before. Only the Chart owner reads the
// syntax type and the number of layers; for another owner these two keep their values.
bool readTSSettings(const IniFile& ini, TradingSystemSettings& settings, SettingsOwner owner)
{
    const std::string config = configSection();
    if (!ini.sectionExists(config))
        return false;
    if (owner == SettingsOwner::Chart) {
        settings.syntaxType = ini.readString(config, kSyntaxTypeKey, kSyntaxTypeDefault);
        // Limited before the cast, so a huge number in the file cannot overflow the int; -3
        // becomes 0.
        settings.layersCount = static_cast<int>(
            std::clamp<std::int64_t>(ini.readInteger(config, "LayersCount", kDefaultLayersCount), 0, kMaxLayers));
    }
    settings.coding.absent = ini.readString(config, "Code_Absent", "20");
    settings.coding.small = ini.readString(config, "Code_Small", "50");
    settings.coding.average = ini.readString(config, "Code_Average", "90");
    settings.coding.candles = ini.readString(config, "Code_Candles", "20");
    const auto mode = ini.readInteger(config, "Code_Mode", 2);
    // An unknown mode falls back to 2 instead of being moved to the nearest limit: -1 gives 2, not
    // 0.
    settings.coding.mode = mode >= 0 && mode <= 2 ? static_cast<int>(mode) : 2;
    // A key that is present is parsed even when its value is empty; only a missing key brings the
    // default map.
    if (auto signals = ini.value(config, "Signals"))
        settings.signals.setFromText(*signals);
    else
        settings.signals = SignalMap::withDefaults();
    settings.loadCandles = ini.readString(config, "LoadCandles", "0");

    const std::string foreign(kForeignParamsSection);
    // Without the section the parameters already in settings stay; with it, even when it is empty,
    // they are replaced.
    if (!ini.sectionExists(foreign))
        return true;
    std::vector<ParameterRow> rows;
    for (const auto& key : ini.keys(foreign))
        rows.push_back(parseParameterLine(key, ini.value(foreign, key).value_or("")));
    settings.parameters.setParameters(std::move(rows));
    return true;
}

void writeTSSettings(IniFile& ini, const TradingSystemSettings& settings, SettingsOwner owner)
{
    const std::string config = configSection();
    if (owner == SettingsOwner::Chart) {
        ini.writeString(config, kSyntaxTypeKey, settings.syntaxType);
        ini.writeInteger(config, "LayersCount", settings.layersCount);
    }
    ini.writeString(config, "Code_Absent", settings.coding.absent);
    ini.writeString(config, "Code_Small", settings.coding.small);
    ini.writeString(config, "Code_Average", settings.coding.average);
    ini.writeString(config, "Code_Candles", settings.coding.candles);
    ini.writeInteger(config, "Code_Mode", settings.coding.mode);
    ini.writeString(config, "Signals", settings.signals.toText());
    ini.writeString(config, "LoadCandles", settings.loadCandles);

    // The old section goes first, so parameters removed from the table do not linger in the file.
    // If no named row is left, the section is not written again.
    ini.eraseSection(kForeignParamsSection);
    std::vector<std::string> lines;
    const auto& table = settings.parameters;
    // Starts at 1: row 0 of the table is not written as a parameter.
    for (int row = 1; row < table.rowCount(); ++row) {
        const auto& cells = table.row(row);
        if (!cells[0].empty())
            lines.push_back(cells[0] + "=" + formatParameterLine(cells));
    }
    if (!lines.empty())
        appendSection(ini, kForeignParamsSection, lines);
}

// False means there was nothing to read, either no file or no config section; an error is returned
// only when an existing file cannot be read.
Result<bool> readTSSettingsFile(const std::string& path, TradingSystemSettings& settings, SettingsOwner owner)
{
    if (!fileExists(path))
        return false;
    auto text = readTextFile(path);
    if (!text)
        return text.error();
    return readTSSettings(IniFile::fromText(text->text), settings, owner);
}

// A missing file is no error and is not created. An existing one is loaded first, so that its
// other sections and keys are still there when it is saved.
Result<void> writeTSSettingsFile(const std::string& path, const TradingSystemSettings& settings, SettingsOwner owner)
{
    if (!fileExists(path))
        return {};
    IniFile ini(path);
    if (auto loaded = ini.load(); !loaded)
        return loaded;
    writeTSSettings(ini, settings, owner);
    return ini.save();
}

std::string tradingSystemName(const std::vector<std::string>& script)
{
    if (script.empty())
        return {};
    const std::string_view first = script.front();
    // Drops the comment sign and the blank behind it: "// Имя новой ТС" gives "Имя новой ТС". A
    // first line of three characters or fewer gives an empty name.
    return std::string(trimmed(first.substr(skipCodePoints(first, 3))));
}

std::size_t configLineIndex(const std::vector<std::string>& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (equalsIgnoreCase(trimmed(lines[i]), "[Config]"))
            return i;
    }
    // The size serves as "not found", so callers can use the result directly as the number of
    // script lines.
    return lines.size();
}

std::string tradingSystemFileText(const TradingSystemDocument& document)
{
    const std::string eol = document.crlf ? "\r\n" : "\n";
    std::string text;
    for (const auto& line : document.script)
        text += line + eol;
    // Starts from a bare header, so the settings begin with the line configLineIndex looks for
    // when the file is read back.
    IniFile settings = IniFile::fromText("[Config]" + eol);
    writeTSSettings(settings, document.settings, SettingsOwner::Chart);
    return text + settings.toText();
}

void parseTradingSystemText(std::string_view utf8Text, TradingSystemDocument& document)
{
    bool crlf = false;
    std::vector<std::string> lines = splitFileLines(utf8Text, crlf);
    document.crlf = crlf;
    const std::size_t config = configLineIndex(lines);
    // Must come before the resize, which cuts the settings lines off and leaves the script.
    readTSSettings(settingsPart(lines, config), document.settings, SettingsOwner::Chart);
    lines.resize(config);
    document.script = std::move(lines);
}

// Expects fileName to be set. A failed read returns before anything in the document is changed.
Result<void> loadTSFile(TradingSystemDocument& document)
{
    auto text = readTextFile(document.fileName);
    if (!text)
        return text.error();
    document.encoding = text->encoding;
    parseTradingSystemText(text->text, document);
    return {};
}

// The save (a symbolic link is followed: the file it names is the target). With CreateBackup and
// an existing file, replaceFileKeepingBackup: the new text is given the name ".bak" beside the
// target, then the two names change places, so a kill at any moment leaves only the file (old or
// new, whole) and its ".bak". Where the file system cannot do that, and without a backup, step by
// step: (1) the new text into an unnamed temporary file beside the target; (2) with CreateBackup
// and an existing file, a second name for the current file; (3) the temporary file renamed over
// the target and the folder synced; (4) the second name renamed to ".bak" beside the target.
// Until (3) succeeds nothing the user had is touched; a failure of (4) leaves the new file saved
// and the old ".bak" in place; no temporary name is left behind, and the names a killed save left
// are removed by the next save.
Result<void> saveTS(TradingSystemDocument& document, bool createBackup)
{
    const std::string& path = document.fileName;
    // Backup and leftovers are placed beside the file a link leads to, not beside the link.
    const std::string target = followLinks(path);
    struct stat existing { };
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A read-only file is not replaced (the Windows program could not overwrite it either).
    if (exists && (existing.st_mode & 0222) == 0)
        return saveError(path, EACCES);
    if (exists && S_ISDIR(existing.st_mode))
        return saveError(path, EISDIR);

    const std::string bytes = encodeText(tradingSystemFileText(document), document.encoding);
    removeKilledWritersLeftovers(target, ".bak-");
    if (createBackup && exists) {
        const Result<bool> replaced = replaceFileKeepingBackup(path, bytes, changeExtension(target, ".bak"));
        if (!replaced)
            return saveFailed(path, replaced.error());
        // False without an error means the exchange of names was not possible here, and the
        // step-by-step save below takes over.
        if (*replaced) {
            document.modified = false;
            return {};
        }
    }

    std::string previous;
    // Handed to writeFileAtomically to run before the new file takes the name. It notes the second
    // name in previous, which stays empty when no backup is wanted or no file existed; an error
    // from it makes the save fail with the old file in place.
    const auto keepPrevious = [&](const std::string& file) -> Result<void> {
        if (!createBackup || !exists)
            return {};
        auto kept = keepPreviousFile(file);
        if (!kept)
            return kept.error();
        previous = *kept;
        return {};
    };
    if (Result<void> written = writeFileAtomically(path, bytes, keepPrevious); !written) {
        // The save failed, so the second name is removed; the file itself still has its own.
        if (!previous.empty())
            ::unlink(previous.c_str());
        return saveFailed(path, written.error());
    }
    if (!previous.empty()) {
        const std::string backup = changeExtension(target, ".bak");
        const int renamed = std::rename(previous.c_str(), backup.c_str());
        // Read before unlink, which may overwrite it.
        const int saved = errno;
        // A rename onto a name of the same file (a concurrent save made it) does nothing.
        ::unlink(previous.c_str());
        if (renamed != 0)
            return saveError(backup, saved);
        syncFolderOf(backup);
    }
    document.modified = false;
    return {};
}

std::string askSaveText(const TradingSystemDocument& document, std::string_view chartCaption, bool fileExists)
{
    std::string text = std::string(chartCaption) + "\r\n";
    const std::string name = document.name();
    if (!name.empty())
        text += name + " - ";
    text += document.fileName + "\r\n";
    if (fileExists)
        text += "Изменения торговой системы не сохранены!\r\nСохранить изменения?";
    else
        text += "Файл торговой системы не найден!\r\nСохранить ТС в файле?";
    return text;
}

std::optional<YesNoQuestion> askSaveTS(TradingSystemDocument& document, std::string_view chartCaption)
{
    if (!document.modified)
        return std::nullopt;
    // Cleared before the answer is known, so a "no" is not followed by the same question again. A
    // caller whose save then fails has to set the flag back, as loadTradingSystemAction does.
    document.modified = false;
    return YesNoQuestion { std::string(kWarningTitle), askSaveText(document, chartCaption, fileExists(document.fileName)) };
}

// Folder "/s" and history "/h/EURUSD.txt" give "/s/EURUSD.pas". An empty folder gives a bare file
// name, relative to the current directory.
std::string tradingSystemPathFor(std::string_view folder, std::string_view historyFileName)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + changeExtension(fileNameOf(historyFileName), ".pas");
}

bool compileTS(TradingSystemDocument& document, TradingSystemCompiler& compiler, LayersArray& layers,
               int otherChartsLayersCount, TradingSystemUi& ui)
{
    compiler.clear();
    // The replacement is stored in the document itself, so what follows, including a later save,
    // sees the default script.
    if (document.script.size() < 2)
        document.script = splitScriptLines(kDefaultScriptText);
    // The array is sized for the chart that needs the most layers: with 5 elsewhere and 3 here it
    // gets 5. This must precede the compiler call, which receives the array.
    layers.reset(std::max({ 0, otherChartsLayersCount, document.settings.layersCount }));
    ui.showTradingSystem(document.name(), document.fileName);
    document.compileError = compiler.compile(document.script, document.settings.syntaxType, layers);
    if (document.compileError) {
        ui.showError(compileErrorText(*document.compileError));
        return false;
    }
    return true;
}

// A history opened by the user gets a name in the scripts folder, replacing any name the document
// had; otherwise the existing name is kept, and only an empty one is derived from the program
// folder. A file that cannot be loaded is reported and then treated like a missing one.
void attachTS(TradingSystemDocument& document, HistoryOpening opening, std::string_view historyFileName,
              const TradingSystemEnvironment& environment, TradingSystemUi& ui)
{
    if (opening == HistoryOpening::ByUser && !environment.scriptsPath.empty())
        document.fileName = tradingSystemPathFor(environment.scriptsPath, historyFileName);
    if (document.fileName.empty())
        document.fileName = tradingSystemPathFor(environment.programFolder, historyFileName);
    if (fileExists(document.fileName)) {
        if (auto loaded = loadTSFile(document)) {
            ui.writeLog("- Подключена ТС: " + document.fileName);
            return;
        } else {
            ui.showError(loaded.error().message);
        }
    }
    // The template has no settings of its own, so they come from the program's INI file.
    if (auto read = readTSSettingsFile(environment.programIni, document.settings, SettingsOwner::Chart); !read)
        ui.showError(read.error().message);
    document.script = templateScriptLines();
    document.encoding = TextEncoding::Utf8;
    document.crlf = false;
    ui.writeLog("- ТС не найдена, будет использована ТС по умолчанию.");
}

// The editor is opened on failure so that the user sees the script that did not compile.
bool compileAttachedTS(TradingSystemDocument& document, TradingSystemCompiler& compiler, LayersArray& layers,
                       int otherChartsLayersCount, TradingSystemUi& ui)
{
    ui.writeLog("- Компиляция скрипта ТС...");
    const bool compiled = compileTS(document, compiler, layers, otherChartsLayersCount, ui);
    ui.appendToLastLogLine(" ОК!");
    if (!compiled)
        ui.openEditor();
    return compiled;
}

// True means the chosen file was loaded, not that it compiled: a script with errors still gives
// true and opens the editor. A cancelled choice, a failed save or a failed load gives false.
bool loadTradingSystemAction(TradingSystemDocument& document, TradingSystemCompiler& compiler, LayersArray& layers,
                             int otherChartsLayersCount, const TradingSystemEnvironment& environment,
                             std::string_view chartCaption, TradingSystemUi& ui)
{
    const TradingSystemUi::OpenFileRequest request { "Выбор файла торговой системы", "*.pas",
                                                     "Pascal Script|*.pas|Все файлы|*.*", environment.scriptsPath };
    const auto chosen = ui.chooseFile(request);
    if (!chosen || !fileExists(*chosen))
        return false;
    // Asked while fileName still names the old file, because saveTS writes to that name.
    if (auto question = askSaveTS(document, chartCaption); question && ui.ask(*question)) {
        if (auto saved = saveTS(document, environment.createBackup); !saved) {
            // The changes are still unsaved: keep them and end the action.
            document.modified = true;
            ui.showError(saved.error().message);
            return false;
        }
    }
    // From here on the document belongs to the new file; the caret and the modified flag are reset
    // because they describe the old text.
    document.fileName = *chosen;
    ui.clearChart();
    ui.writeLog("Инициализация скрипта ТС: ");
    document.caretLine = 0;
    document.caretColumn = 0;
    document.modified = false;
    compiler.clear();
    if (auto loaded = loadTSFile(document); !loaded) {
        ui.showError(loaded.error().message);
        return false;
    }
    ui.writeLog("- Подключен скрипт ТС: " + document.fileName);
    ui.writeLog("- Компиляция скрипта ТС...");
    const bool compiled = compileTS(document, compiler, layers, otherChartsLayersCount, ui);
    ui.appendToLastLogLine(" ОК!");
    // The run over the candles starts only with a compiled script.
    if (compiled)
        ui.startLoop(true);
    else
        ui.openEditor();
    return true;
}

} // namespace kestrelon::core
