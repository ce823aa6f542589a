/*
 * Checks how trading-system documents are parsed, written, found for a history, compiled and
 * replaced by another. Many tests build a document with sampleDocument() inside a TempFolder, pass
 * it through saveTS() or loadTSFile() and then compare bytes or fields. Compiling and attaching
 * run against RecordingUi and FakeCompiler, which record the calls and return preset answers, so
 * neither a window nor the script engine takes part. The last tests fork children that save
 * without end, kill them and check that the file left on disk is whole.
 */
#include "core/script/TradingSystemFile.h"

#include "core/common/TextEncoding.h"
#include "core/script/TemplateSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace kestrelon::core {
namespace {

namespace fs = std::filesystem;

// Gives a test a directory of its own and removes it at the end. The process id separates test
// processes running at once, the static counter separates folders made within one process.
class TempFolder {
public:
    TempFolder()
    {
        static int counter = 0;
        m_path = fs::temp_directory_path()
                 / ("kestrelon-tsfile-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clears what an earlier process with the same id may have left, so that tests counting
        // directory entries start from an empty folder.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The overloads taking an error code do not throw, which a destructor must not do. Rights
        // are restored first, so that a folder whose rights a test has changed can still be
        // emptied.
        std::error_code ignored;
        fs::permissions(m_path, fs::perms::all, ignored);
        fs::remove_all(m_path, ignored);
    }
    // Builds the path without creating anything. An empty name gives the folder itself with a
    // trailing separator, which is how tests list its contents.
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// Reads without any translation of line ends, so CRLF and LF stay distinguishable. A file that
// cannot be opened reads as an empty string.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces whatever the file held; the stream closes on return, so the bytes can be read back at
// once.
void writeBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string fixture(const std::string& name)
{
    return std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/fixtures/" + name;
}

// Takes the cells in table order, where the description comes second. In the file it comes last:
// the MAPeriod row of sampleDocument() is written as "MAPeriod=5, 1, 1, 10, 1, 3 // Период
// средней".
ParameterRow row(std::string name, std::string description, std::string working, std::string test, std::string min,
                 std::string max, std::string step, std::string testValue)
{
    return { std::move(name), std::move(description), std::move(working), std::move(test),
             std::move(min),  std::move(max),         std::move(step),    std::move(testValue) };
}

// A trading system that differs from every default.
TradingSystemDocument sampleDocument(const std::string& path)
{
    TradingSystemDocument document;
    document.fileName = path;
    document.script = { "// Пробная система", "var", "  X: integer;", "", "begin", "  X:= 1;", "end." };
    auto& settings = document.settings;
    settings.syntaxType = "C++Script";
    settings.layersCount = 7;
    settings.coding = CandleCoding { 1, "12", "15", "45", "85" };
    settings.signals.row(0).first = "3";
    settings.signals.row(111).second = "-2";
    settings.loadCandles = "500";
    // The second row has an empty description, so the round trip also covers a row that ends right
    // after its comment mark.
    settings.parameters.setParameters({ row("MAPeriod", "Период средней", "5", "1", "1", "10", "1", "3"),
                                        row("Level", "", "0.5", "0", "0.1", "0.9", "0.2", "0.1") });
    return document;
}

// Compares what the file is meant to carry; the path, encoding, line ends and modified flag are
// left to the caller. The checks do not abort, so one call reports each differing field. Signals
// are compared through their text form.
void expectSameTradingSystem(const TradingSystemDocument& expected, const TradingSystemDocument& actual)
{
    EXPECT_EQ(actual.script, expected.script);
    EXPECT_EQ(actual.settings.syntaxType, expected.settings.syntaxType);
    EXPECT_EQ(actual.settings.layersCount, expected.settings.layersCount);
    EXPECT_EQ(actual.settings.coding.mode, expected.settings.coding.mode);
    EXPECT_EQ(actual.settings.coding.candles, expected.settings.coding.candles);
    EXPECT_EQ(actual.settings.coding.absent, expected.settings.coding.absent);
    EXPECT_EQ(actual.settings.coding.small, expected.settings.coding.small);
    EXPECT_EQ(actual.settings.coding.average, expected.settings.coding.average);
    EXPECT_EQ(actual.settings.signals.toText(), expected.settings.signals.toText());
    EXPECT_EQ(actual.settings.loadCandles, expected.settings.loadCandles);
    EXPECT_EQ(actual.settings.parameters, expected.settings.parameters);
}

// The name becomes the suffix of the generated test, so it may hold only letters, digits and
// underscores and must be unique within the suite.
struct RoundTripCase {
    const char* name;
    TextEncoding encoding;
    bool crlf;
};
constexpr RoundTripCase kRoundTripCases[] = {
    { "utf8_lf", TextEncoding::Utf8, false },
    { "utf8_bom_crlf", TextEncoding::Utf8WithBom, true },
    { "windows1251_crlf", TextEncoding::Windows1251, true },
};

class TradingSystemRoundTrip : public ::testing::TestWithParam<RoundTripCase> { };

TEST_P(TradingSystemRoundTrip, WrittenFileLoadsBackIdentically)
{
    TempFolder folder;
    TradingSystemDocument saved = sampleDocument(folder.file("EURUSD.pas"));
    saved.encoding = GetParam().encoding;
    saved.crlf = GetParam().crlf;
    // Set beforehand so that the check after the save can show the flag being cleared.
    saved.modified = true;
    ASSERT_TRUE(saveTS(saved, true).ok());
    EXPECT_FALSE(saved.modified);
    // Kept in memory, because the second save below writes to the same path.
    const std::string firstBytes = readBytes(saved.fileName);

    // Starts from defaults, while the saved document differs from them, so matching fields must
    // have come from the file.
    TradingSystemDocument loaded;
    loaded.fileName = saved.fileName;
    ASSERT_TRUE(loadTSFile(loaded).ok());
    expectSameTradingSystem(saved, loaded);
    // Nothing tells the loader the encoding or the line ends; it has to recognise both from the
    // bytes.
    EXPECT_EQ(loaded.encoding, GetParam().encoding);
    EXPECT_EQ(loaded.crlf, GetParam().crlf);

    // Saving what was loaded writes the same bytes again.
    ASSERT_TRUE(saveTS(loaded, false).ok());
    EXPECT_EQ(readBytes(saved.fileName), firstBytes);
}

INSTANTIATE_TEST_SUITE_P(Encodings, TradingSystemRoundTrip, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(TradingSystemFile, LayoutIsScriptThenConfigKeysInOrderThenParameters)
{
    TempFolder folder;
    TradingSystemDocument document = sampleDocument(folder.file("a.pas"));
    const std::string text = tradingSystemFileText(document);
    const std::vector<std::string> lines = splitScriptLines(text);
    // Seven script lines, the [Config] line, nine keys, the [ForeignParams] line and two
    // parameters: 20 lines, with indexes 0 to 19.
    ASSERT_EQ(lines.size(), 7U + 1U + 9U + 1U + 2U);
    EXPECT_EQ(lines[6], "end.");
    EXPECT_EQ(lines[7], "[Config]");
    const char* keys[] = { "SyntaxType=",   "LayersCount=", "Code_Absent=", "Code_Small=", "Code_Average=",
                           "Code_Candles=", "Code_Mode=",   "Signals=",     "LoadCandles=" };
    // [Config] has index 7, so key i stands at index 8 + i; Code_Small, for example, is key 3 and
    // stands at index 11.
    for (std::size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(lines[8 + i].rfind(keys[i], 0), 0U) << lines[8 + i];
    EXPECT_EQ(lines[8], "SyntaxType=C++Script");
    EXPECT_EQ(lines[17], "[ForeignParams]");
    EXPECT_EQ(lines[18], "MAPeriod=5, 1, 1, 10, 1, 3 // Период средней");
    EXPECT_EQ(lines[19], "Level=0.5, 0, 0.1, 0.9, 0.2, 0.1 // ");
}

TEST(TradingSystemFile, LegacyWindows1251FileLoadsAndSavesBackInWindows1251)
{
    TempFolder folder;
    const std::string path = folder.file("legacy.pas");
    // Copied first, since the save at the end of the test overwrites the file it loaded.
    fs::copy_file(fixture("legacy_cp1251.pas"), path);
    TradingSystemDocument document;
    document.fileName = path;
    ASSERT_TRUE(loadTSFile(document).ok());
    EXPECT_EQ(document.encoding, TextEncoding::Windows1251);
    EXPECT_TRUE(document.crlf);
    EXPECT_EQ(document.name(), "Пересечение средних");
    ASSERT_EQ(document.script.size(), 7U);
    EXPECT_EQ(document.script[5], "  AddToLog('Средняя: ' + FloatToStr(Fast));");
    EXPECT_EQ(document.settings.layersCount, 3);
    EXPECT_EQ(document.settings.coding.mode, 1);
    EXPECT_EQ(document.settings.coding.average, "85");
    EXPECT_EQ(document.settings.loadCandles, "500");
    // No Signals key: the built-in map.
    EXPECT_EQ(document.settings.signals.toText(), SignalMap::withDefaults().toText());
    ASSERT_EQ(document.settings.parameters.parameterCount(), 2);
    EXPECT_EQ(document.settings.parameters.cell(1, ParameterColumn::Description), "Период средней");

    // The document holds its text as UTF-8 in memory, whatever the file's encoding, so an added
    // line is converted on saving.
    document.script.push_back("// Изменено");
    ASSERT_TRUE(saveTS(document, false).ok());
    const std::string bytes = readBytes(path);
    // Cyrillic letters are single high bytes in Windows-1251 and do not form valid UTF-8 here.
    EXPECT_FALSE(isValidUtf8(bytes));
    // The expected text is converted too and includes its line ends, so one search checks the
    // encoding, the CRLF and that the new line stands directly before [Config].
    EXPECT_NE(bytes.find(utf8ToWindows1251("// Изменено\r\n[Config]\r\n")), std::string::npos);
}

TEST(TradingSystemFile, ConfigLineInAnyCaseEndsTheScriptWhereverItStands)
{
    TradingSystemDocument document;
    // The section name matches without regard to case. "end." comes after it and so is not script;
    // it is no key either, and the key that follows is still read.
    parseTradingSystemText("// Имя\nbegin\n[CONFIG]\nend.\nLayersCount=9\n", document);
    EXPECT_EQ(document.script, (std::vector<std::string> { "// Имя", "begin" }));
    EXPECT_EQ(document.settings.layersCount, 9);

    TradingSystemDocument padded;
    // Blanks around the section name and a carriage return at its end do not hide the section.
    parseTradingSystemText("a\nb\n  [config]  \r\nLayersCount=2\r\n", padded);
    EXPECT_EQ(padded.script, (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(padded.settings.layersCount, 2);
}

TEST(TradingSystemFile, ScriptLinesThatLookLikeSectionsStayScript)
{
    TradingSystemDocument document;
    document.settings.parameters.setParameters({ row("Keep", "", "1", "0", "0", "0", "0", "0") });
    // [ForeignParams] stands before [Config] here, so it and the Other line count as script. No
    // such section follows [Config], and the table therefore keeps its Keep row.
    parseTradingSystemText("// x\n[ForeignParams]\nOther=2, 0, 0, 0, 0, 0 // \n[Config]\nLayersCount=1\n", document);
    EXPECT_EQ(document.script.size(), 3U);
    EXPECT_EQ(document.settings.parameters.cell(1, ParameterColumn::Name), "Keep");
}

TEST(TradingSystemFile, FileWithoutConfigKeepsTheChartsSettings)
{
    TempFolder folder;
    TradingSystemDocument document = sampleDocument(folder.file("plain.pas"));
    // Copied before loading, because loadTSFile() fills the same document it is given.
    const TradingSystemSettings before = document.settings;
    writeBytes(document.fileName, "// Только скрипт\nbegin\nend.\n");
    ASSERT_TRUE(loadTSFile(document).ok());
    EXPECT_EQ(document.script.size(), 3U);
    EXPECT_EQ(document.settings.syntaxType, before.syntaxType);
    EXPECT_EQ(document.settings.layersCount, before.layersCount);
    EXPECT_EQ(document.settings.coding.candles, before.coding.candles);
    EXPECT_EQ(document.settings.signals.toText(), before.signals.toText());
    EXPECT_EQ(document.settings.parameters, before.parameters);
}

TEST(TradingSystemFile, ConfigWithoutForeignParamsKeepsTheParameterTable)
{
    // This path is not opened: parseTradingSystemText() works on the text alone.
    TradingSystemDocument document = sampleDocument("x.pas");
    const ExternalParameterTable before = document.settings.parameters;
    parseTradingSystemText("// s\nbegin end.\n[Config]\nLayersCount=4\n", document);
    EXPECT_EQ(document.settings.layersCount, 4);
    EXPECT_EQ(document.settings.syntaxType, "PascalScript"); // absent key: its default
    // sampleDocument() does not use "90", so the field was reset by the missing key and not simply
    // left as it was. Without any [Config] section the settings would have stayed, as the previous
    // test shows.
    EXPECT_EQ(document.settings.coding.average, "90");
    EXPECT_EQ(document.settings.parameters, before);
}

TEST(TradingSystemFile, DefaultSettingsOfTheProgramIniLeaveSyntaxAndLayersAlone)
{
    IniFile ini = IniFile::fromText("[Config]\nSyntaxType=JScript\nLayersCount=2\nCode_Small=33\nVisualLoop=5\n");
    TradingSystemSettings settings;
    // Both values differ from those in the ini text, so reading either key by mistake would show.
    settings.syntaxType = "BasicScript";
    settings.layersCount = 9;
    ASSERT_TRUE(readTSSettings(ini, settings, SettingsOwner::NoChart));
    EXPECT_EQ(settings.syntaxType, "BasicScript");
    EXPECT_EQ(settings.layersCount, 9);
    EXPECT_EQ(settings.coding.small, "33");

    settings.coding.small = "44";
    writeTSSettings(ini, settings, SettingsOwner::NoChart);
    // The settings hold BasicScript at this point; the old value in the ini shows that writing for
    // NoChart skips this key just as reading does.
    EXPECT_EQ(ini.readString("Config", "SyntaxType", ""), "JScript");
    EXPECT_EQ(ini.readString("Config", "Code_Small", ""), "44");
    EXPECT_EQ(ini.readString("Config", "VisualLoop", ""), "5"); // other program keys stay
    EXPECT_FALSE(ini.sectionExists("ForeignParams"));           // no named parameter
}

TEST(TradingSystemFile, WritingSettingsToAMissingFileCreatesNothing)
{
    TempFolder folder;
    const std::string path = folder.file("missing.ini");
    // A missing file counts as success and not as an error, so callers need not check for it
    // first.
    ASSERT_TRUE(writeTSSettingsFile(path, TradingSystemSettings {}, SettingsOwner::NoChart).ok());
    EXPECT_FALSE(fs::exists(path));
}

TEST(TradingSystemFile, SavingTwiceWithBackupKeepsTheStateBeforeTheSecondSave)
{
    TempFolder folder;
    TradingSystemDocument document = sampleDocument(folder.file("GBPUSD.pas"));
    ASSERT_TRUE(saveTS(document, true).ok());
    EXPECT_FALSE(fs::exists(folder.file("GBPUSD.bak"))); // nothing to back up yet
    const std::string first = readBytes(document.fileName);
    document.script[0] = "// Вторая версия";
    ASSERT_TRUE(saveTS(document, true).ok());
    const std::string second = readBytes(document.fileName);
    // The backup holds what the latest save replaced: the first version after the second save, the
    // second after the third. One generation is kept, so the first version is then gone.
    EXPECT_EQ(readBytes(folder.file("GBPUSD.bak")), first);
    document.script[0] = "// Третья версия";
    ASSERT_TRUE(saveTS(document, true).ok());
    EXPECT_EQ(readBytes(folder.file("GBPUSD.bak")), second);
    // Only the file and its backup remain: no temporary files left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(document.fileName).parent_path()), fs::directory_iterator()),
              2);
}

TEST(TradingSystemFile, SavingWithoutBackupLeavesAnOldBackupAlone)
{
    TempFolder folder;
    TradingSystemDocument document = sampleDocument(folder.file("a.pas"));
    writeBytes(folder.file("a.bak"), "old backup");
    // With the flag off, an existing .bak is neither refreshed nor removed, even though its
    // content has nothing to do with the file.
    ASSERT_TRUE(saveTS(document, false).ok());
    EXPECT_EQ(readBytes(folder.file("a.bak")), "old backup");
}

TEST(TradingSystemFile, FailedSaveLeavesFileAndBackupIntactAndReportsTheSystemMessage)
{
    TempFolder folder;
    TradingSystemDocument document = sampleDocument(folder.file("ro.pas"));
    writeBytes(document.fileName, "previous file");
    writeBytes(folder.file("ro.bak"), "previous backup");
    ::chmod(document.fileName.c_str(), 0444);
    // Has to survive a failed save: askSaveTS() asks only about a document marked as modified, so
    // losing the flag would lose the question too.
    document.modified = true;
    const auto saved = saveTS(document, true);
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find("Permission denied"), std::string::npos) << saved.error().message;
    EXPECT_NE(saved.error().message.find("ro.pas"), std::string::npos);
    EXPECT_TRUE(document.modified);
    EXPECT_EQ(readBytes(document.fileName), "previous file");
    // The old backup must outlive a save that is refused, so it may not be given up before the
    // save can go through.
    EXPECT_EQ(readBytes(folder.file("ro.bak")), "previous backup");

    // The folder of this path does not exist. saveTS() reports that and does not create the
    // folder.
    TradingSystemDocument nowhere = sampleDocument(folder.file("no-such-folder/x.pas"));
    const auto missing = saveTS(nowhere, true);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("No such file or directory"), std::string::npos);
}

TEST(TradingSystemFile, SavingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink)
{
    TempFolder folder;
    fs::create_directories(folder.file("systems"));
    const std::string target = folder.file("systems/GBPUSD.pas");
    writeBytes(target, "old target");
    // A relative link is resolved from the folder that holds the link, not from the working
    // directory, so the save has to find its target in the same way.
    fs::create_symlink("systems/GBPUSD.pas", folder.file("link.pas")); // relative, as users make them
    TradingSystemDocument document = sampleDocument(folder.file("link.pas"));
    ASSERT_TRUE(saveTS(document, true).ok());
    EXPECT_TRUE(fs::is_symlink(folder.file("link.pas")));
    // Reading through the link gives the target's bytes; both are equal only while the link still
    // leads to the file that was written.
    EXPECT_EQ(readBytes(target), readBytes(folder.file("link.pas")));
    EXPECT_NE(readBytes(target), "old target");
    // The backup is beside the target and holds its old bytes; it is a file, not a link.
    EXPECT_EQ(readBytes(folder.file("systems/GBPUSD.bak")), "old target");
    EXPECT_FALSE(fs::is_symlink(folder.file("systems/GBPUSD.bak")));
    // The backup takes its name and folder from the target, so nothing named after the link
    // appears.
    EXPECT_FALSE(fs::exists(folder.file("link.bak")));
    // Two entries, the file and its backup, mean that no temporary file stayed in the target's
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.file("systems")), fs::directory_iterator()), 2);
}

TEST(TradingSystemFile, ConcurrentSavesLeaveOnlyTheFileAndItsBackup)
{
    TempFolder folder;
    const std::string path = folder.file("busy.pas");
    writeBytes(path, "first");
    std::vector<std::thread> savers;
    for (int i = 0; i < 8; ++i) {
        // i is copied because the loop changes it while the threads run. The path is taken by
        // reference, which holds because the threads are joined before it goes out of scope.
        savers.emplace_back([&, i] {
            TradingSystemDocument document = sampleDocument(path);
            document.script[0] = "// версия " + std::to_string(i);
            // Eight threads with 20 rounds each make 160 saves to one path. Single results are not
            // checked, just the state of the folder after the last one.
            for (int round = 0; round < 20; ++round)
                (void)saveTS(document, true);
        });
    }
    for (auto& saver : savers)
        saver.join();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.file("")))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "busy.bak", "busy.pas" }));
    // Which thread saves last is open, so only the beginning that all the versions share is
    // checked.
    EXPECT_EQ(readBytes(path).rfind("// версия ", 0), 0U);
}

TEST(TradingSystemFile, NewFilesAreUtf8)
{
    TempFolder folder;
    TradingSystemDocument document = sampleDocument(folder.file("new.pas"));
    // sampleDocument() leaves the encoding untouched, so the default of a new document decides
    // here.
    ASSERT_TRUE(saveTS(document, true).ok());
    const std::string bytes = readBytes(document.fileName);
    EXPECT_TRUE(isValidUtf8(bytes));
    // Matching at position 0 also shows that no byte order mark precedes the text, and the line
    // feed directly after the name rules out CRLF.
    EXPECT_EQ(bytes.rfind("// Пробная система\n", 0), 0U);
}

struct NameCase {
    const char* name;
    std::vector<std::string> script;
    const char* expected;
};
// The last case tells characters from bytes: the five letters take ten bytes in UTF-8. Dropping
// three characters leaves "гд", while dropping three bytes would cut the second letter in half. It
// also shows that the first three characters are dropped whether or not they are a comment mark.
const NameCase kNameCases[] = {
    { "comment_line", { "// Имя новой ТС", "begin" }, "Имя новой ТС" },
    { "trailing_blanks", { "//   Система 2   " }, "Система 2" },
    { "short_line", { "//" }, "" },
    { "no_script", {}, "" },
    { "cyrillic_counts_as_characters", { "абвгд" }, "гд" },
};
class TradingSystemNameTest : public ::testing::TestWithParam<NameCase> { };
// Three characters are dropped before trimming, so further blanks after the comment mark go as
// well: "//   Система 2   " gives "Система 2".
TEST_P(TradingSystemNameTest, FromTheFourthCharacterTrimmed)
{
    EXPECT_EQ(tradingSystemName(GetParam().script), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Names, TradingSystemNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(AskSaveTS, AsksOnlyWhenModifiedAndClearsTheFlag)
{
    TempFolder folder;
    TradingSystemDocument document = sampleDocument(folder.file("EURUSD.pas"));
    EXPECT_FALSE(askSaveTS(document, "История по EUR").has_value());

    document.modified = true;
    auto missing = askSaveTS(document, "История по EUR");
    ASSERT_TRUE(missing.has_value());
    // The flag is cleared as soon as the question is made, before anyone has answered it. A save
    // that then fails has to leave it set again, which a LoadTSAction test below checks.
    EXPECT_FALSE(document.modified);
    EXPECT_EQ(missing->title, "Предупреждение");
    EXPECT_EQ(missing->text, "История по EUR\r\nПробная система - " + document.fileName
                                 + "\r\nФайл торговой системы не найден!\r\nСохранить ТС в файле?");

    // The file now exists, so the question changes from a missing file to unsaved changes.
    writeBytes(document.fileName, "x");
    document.modified = true;
    // A bare comment mark gives an empty name; the line of the question then holds the path alone,
    // without the " - " separator.
    document.script[0] = "//";
    auto existing = askSaveTS(document, "C");
    ASSERT_TRUE(existing.has_value());
    EXPECT_EQ(existing->text,
              "C\r\n" + document.fileName + "\r\nИзменения торговой системы не сохранены!\r\nСохранить изменения?");
}

// The windows as a recorder.
struct RecordingUi final : TradingSystemUi {
    std::vector<std::string> log;
    std::vector<std::string> errors;
    std::vector<YesNoQuestion> questions;
    // Left empty, it stands for a file dialog the user cancelled.
    std::optional<std::string> chosen;
    bool answer = false;
    int editorOpened = 0;
    int cleared = 0;
    std::vector<bool> loops;
    std::string caption;
    OpenFileRequest request;

    void writeLog(std::string_view text) override { log.emplace_back(text); }
    // Lets a progress line get its ending later, such as the "ОК!" after a compilation. With an
    // empty log the text is dropped, because back() on an empty vector is undefined.
    void appendToLastLogLine(std::string_view text) override
    {
        if (!log.empty())
            log.back() += text;
    }
    void showTradingSystem(std::string_view name, std::string_view) override { caption = name; }
    void showError(std::string_view text) override { errors.emplace_back(text); }
    bool ask(const YesNoQuestion& question) override
    {
        questions.push_back(question);
        return answer;
    }
    // Keeps the request, so that a test can check the title and filter the dialog would have
    // shown.
    std::optional<std::string> chooseFile(const OpenFileRequest& r) override
    {
        request = r;
        return chosen;
    }
    void clearChart() override { ++cleared; }
    void openEditor() override { ++editorOpened; }
    void startLoop(bool justCleared) override { loops.push_back(justCleared); }
};

// Stands in for the script engine: returns the preset error, or none for success, and records the
// script and the layer count it was given.
struct FakeCompiler final : TradingSystemCompiler {
    std::optional<CompileError> error;
    std::vector<std::string> compiledScript;
    // -1 is no possible layer count, so it means that compile() has not been called.
    int layersSeen = -1;
    int clears = 0;
    void clear() override { ++clears; }
    std::optional<CompileError> compile(const std::vector<std::string>& script, std::string_view,
                                        const LayersArray& layers) override
    {
        compiledScript = script;
        layersSeen = layers.layers();
        return error;
    }
};

TEST(CompileTS, ShortScriptBecomesTheDefaultScriptAndLayersFollowTheLargestCount)
{
    TradingSystemDocument document;
    document.script = { "// одна строка" };
    document.settings.layersCount = 3;
    FakeCompiler compiler;
    RecordingUi ui;
    LayersArray layers(1);
    // A mark in the old array; reading 0 at the same place afterwards shows that the array was
    // made anew and not just resized.
    layers.setValue(1, 1, 5.0);
    // The document asks for 3 layers and the caller passes 8; the larger count is used.
    EXPECT_TRUE(compileTS(document, compiler, layers, 8, ui));
    EXPECT_EQ(compiler.clears, 1);
    // The replacement is written into the document itself, not just handed to the compiler. Its
    // first line without the leading three characters is also the caption checked below.
    EXPECT_EQ(document.script,
              (std::vector<std::string> { "// Скрипт ТС отсутствует", "begin", "  Terminate:= True;", "end." }));
    EXPECT_EQ(compiler.compiledScript, document.script);
    EXPECT_EQ(compiler.layersSeen, 8);
    EXPECT_EQ(layers.value(1, 1), 0.0); // recreated with zeros
    EXPECT_EQ(ui.caption, "Скрипт ТС отсутствует");
    EXPECT_FALSE(document.compileError.has_value());
}

TEST(CompileTS, FailureIsKeptAndShownOnceWithPositionAndMessage)
{
    TradingSystemDocument document;
    document.script = { "// x", "begin", "  y:= ;", "end." };
    FakeCompiler compiler;
    compiler.error = CompileError { "3:7", "Expression expected" };
    RecordingUi ui;
    LayersArray layers;
    EXPECT_FALSE(compileTS(document, compiler, layers, 0, ui));
    ASSERT_TRUE(document.compileError.has_value());
    // The position and the compiler's message are joined by " - " after a fixed beginning; a
    // single entry means that the error was shown once.
    EXPECT_EQ(ui.errors, (std::vector<std::string> { "Ошибка компиляции в 3:7 - Expression expected" }));
    EXPECT_EQ(layers.layers(), 5); // the chart's own default count
}

TEST(AttachTS, FindsTheSystemOfTheHistoryInScriptsPath)
{
    TempFolder folder;
    const std::string scripts = folder.file("Scripts");
    fs::create_directories(scripts);
    TradingSystemDocument saved = sampleDocument(scripts + "/GBPUSD.pas");
    ASSERT_TRUE(saveTS(saved, false).ok());

    TradingSystemDocument document;
    RecordingUi ui;
    TradingSystemEnvironment environment { scripts + "/", folder.file("bin"), folder.file("bin/kestrelon.ini"), true };
    // Only the history's file name matters: GBPUSD.txt leads to GBPUSD.pas in the scripts folder,
    // and the history folder given here need not exist.
    attachTS(document, HistoryOpening::ByUser, "/data/history/GBPUSD.txt", environment, ui);
    EXPECT_EQ(document.fileName, scripts + "/GBPUSD.pas");
    EXPECT_EQ(ui.log, (std::vector<std::string> { "- Подключена ТС: " + scripts + "/GBPUSD.pas" }));
    // The document was empty before attaching, so each matching field was read from the file that
    // was found.
    expectSameTradingSystem(saved, document);

    FakeCompiler compiler;
    LayersArray layers;
    EXPECT_TRUE(compileAttachedTS(document, compiler, layers, 0, ui));
    EXPECT_EQ(ui.log.back(), "- Компиляция скрипта ТС... ОК!");
    EXPECT_EQ(ui.editorOpened, 0);
}

TEST(AttachTS, MissingSystemTakesTheTemplateAndTheDefaultSettings)
{
    TempFolder folder;
    const std::string ini = folder.file("kestrelon.ini");
    writeBytes(ini, "[Config]\nLayersCount=2\nCode_Candles=7\n[ForeignParams]\nP=1, 0, 0, 0, 0, 0 // d\n");
    TradingSystemDocument document;
    RecordingUi ui;
    // With an empty scripts path the system is looked for in the second folder, as the file name
    // checked below shows.
    TradingSystemEnvironment environment { "", folder.file(""), ini, true };
    attachTS(document, HistoryOpening::ByUser, "EURUSD_60.txt", environment, ui);
    // The path is set although no such file exists, so a later save has a place to write to.
    EXPECT_EQ(document.fileName, folder.file("EURUSD_60.pas"));
    EXPECT_EQ(document.script, templateScriptLines());
    EXPECT_EQ(document.name(), "Имя новой ТС");
    // Attaching takes the layer count from the program's ini, unlike the NoChart reading above,
    // which leaves that value alone.
    EXPECT_EQ(document.settings.layersCount, 2);
    EXPECT_EQ(document.settings.coding.candles, "7");
    EXPECT_EQ(document.settings.parameters.cell(1, ParameterColumn::Name), "P");
    EXPECT_EQ(ui.log, (std::vector<std::string> { "- ТС не найдена, будет использована ТС по умолчанию." }));

    FakeCompiler compiler;
    compiler.error = CompileError { "1:1", "bad" };
    LayersArray layers;
    EXPECT_FALSE(compileAttachedTS(document, compiler, layers, 0, ui));
    EXPECT_EQ(ui.log.back(), "- Компиляция скрипта ТС... ОК!");
    // The failed compilation opened the editor; the successful one in the previous test did not.
    EXPECT_EQ(ui.editorOpened, 1);
}

TEST(AttachTS, ReloadKeepsTheChartsPath)
{
    TempFolder folder;
    TradingSystemDocument document;
    document.fileName = folder.file("Mine.pas");
    RecordingUi ui;
    TradingSystemEnvironment environment { folder.file("Scripts"), folder.file(""), folder.file("none.ini"), true };
    // The history's name would lead to GBPUSD.pas in the scripts folder. Reloading keeps the path
    // the document already has, even though no file exists there yet.
    attachTS(document, HistoryOpening::RestoreOrReload, "GBPUSD.txt", environment, ui);
    EXPECT_EQ(document.fileName, folder.file("Mine.pas"));
}

TEST(LoadTSAction, RunsItsStepsAndStartsTheLoopOnAClearedChart)
{
    TempFolder folder;
    TradingSystemDocument other = sampleDocument(folder.file("other.pas"));
    ASSERT_TRUE(saveTS(other, false).ok());

    TradingSystemDocument document = sampleDocument(folder.file("current.pas"));
    // current.pas is not on disk yet. The modified flag brings up the save question, and the
    // preset Yes then creates the file before the other system is loaded.
    document.modified = true;
    document.caretLine = 4;
    RecordingUi ui;
    ui.chosen = other.fileName;
    ui.answer = true;
    FakeCompiler compiler;
    LayersArray layers;
    TradingSystemEnvironment environment { folder.file(""), folder.file(""), folder.file("k.ini"), true };
    ASSERT_TRUE(loadTradingSystemAction(document, compiler, layers, 0, environment, "История", ui));
    EXPECT_EQ(ui.request.title, "Выбор файла торговой системы");
    EXPECT_EQ(ui.request.filter, "Pascal Script|*.pas|Все файлы|*.*");
    ASSERT_EQ(ui.questions.size(), 1U);
    EXPECT_TRUE(fs::exists(folder.file("current.pas"))); // Yes saved the previous system
    EXPECT_EQ(ui.cleared, 1);
    // The whole log is compared, so the order counts as well: the heading, the attached file, then
    // the compilation with its result on the same line.
    EXPECT_EQ(ui.log, (std::vector<std::string> { "Инициализация скрипта ТС: ", "- Подключен скрипт ТС: " + other.fileName,
                                                  "- Компиляция скрипта ТС... ОК!" }));
    EXPECT_EQ(document.fileName, other.fileName);
    EXPECT_EQ(document.caretLine, 0);
    EXPECT_FALSE(document.modified);
    // A single start, told that the chart has just been cleared.
    EXPECT_EQ(ui.loops, (std::vector<bool> { true }));
}

TEST(LoadTSAction, CancelledOrMissingFileChangesNothing)
{
    TempFolder folder;
    TradingSystemDocument document = sampleDocument(folder.file("current.pas"));
    document.modified = true;
    RecordingUi ui;
    FakeCompiler compiler;
    LayersArray layers;
    TradingSystemEnvironment environment;
    // No file is chosen here, which stands for a cancelled dialog; the second call below chooses a
    // file that does not exist.
    EXPECT_FALSE(loadTradingSystemAction(document, compiler, layers, 0, environment, "", ui));
    ui.chosen = folder.file("nothing.pas");
    EXPECT_FALSE(loadTradingSystemAction(document, compiler, layers, 0, environment, "", ui));
    // Both calls return before the save question. Asking would already have cleared the modified
    // flag, which has to stay set when nothing is loaded.
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(document.modified);
    EXPECT_EQ(document.fileName, folder.file("current.pas"));
}

TEST(LoadTSAction, FailedSaveOfThePreviousSystemKeepsItsChanges)
{
    TempFolder folder;
    TradingSystemDocument other = sampleDocument(folder.file("other.pas"));
    ASSERT_TRUE(saveTS(other, false).ok());
    // The folder is missing, so the save that follows the preset Yes must fail.
    TradingSystemDocument document = sampleDocument(folder.file("missing-folder/current.pas"));
    document.modified = true;
    RecordingUi ui;
    ui.chosen = other.fileName;
    ui.answer = true;
    FakeCompiler compiler;
    LayersArray layers;
    TradingSystemEnvironment environment;
    EXPECT_FALSE(loadTradingSystemAction(document, compiler, layers, 0, environment, "", ui));
    // The question had cleared the flag, so it has to be set back after the failure. Together with
    // the unchanged path this shows that the other system did not replace the unsaved one.
    EXPECT_TRUE(document.modified);
    EXPECT_EQ(document.fileName, folder.file("missing-folder/current.pas"));
    EXPECT_EQ(ui.errors.size(), 1U);
}

TEST(TradingSystemPath, HistoryNameWithPasExtension)
{
    EXPECT_EQ(tradingSystemPathFor("/scripts", "/h/GBPUSD.txt"), "/scripts/GBPUSD.pas");
    // A trailing separator is not doubled, and only the last extension is replaced, so the dot
    // inside GBP.USD stays.
    EXPECT_EQ(tradingSystemPathFor("/scripts/", "GBP.USD.txt"), "/scripts/GBP.USD.pas");
    // The dot in the folder name is not taken for an extension; a name without one simply gets
    // .pas added.
    EXPECT_EQ(tradingSystemPathFor("/scripts", "/h.d/EURUSD"), "/scripts/EURUSD.pas");
}

// Saving survives kill -9: a child process saves one file over and over, is killed at a different
// moment each time, and the folder then holds the file whole (the bytes of one save or the other,
// never a part) and nothing but the file and its ".bak" (whole too). Through the trading-system
// save (with a backup) and through the atomic writer alone (no backup: the name a writer killed
// in the instant between naming and renaming leaves is removed by the next write of that file).

std::vector<std::string> namesIn(const std::string& folder)
{
    // Sorted, because directory order is unspecified and callers compare the result with a fixed
    // list.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Two versions of different length, so a part of either is neither.
TradingSystemDocument version(const std::string& path, int which)
{
    TradingSystemDocument document;
    document.fileName = path;
    document.settings.syntaxType = "PascalScript";
    document.script = { "// Версия " + std::to_string(which), "begin" };
    // Version 0 gets 200 filler lines and version 1 gets 400; with the two lines before and "end."
    // after them the scripts have 203 and 403 lines.
    for (int line = 0; line < 200 * (which + 1); ++line)
        document.script.push_back("  // строка " + std::to_string(line) + " версии " + std::to_string(which));
    document.script.push_back("end.");
    return document;
}

// Kills a child that runs save(round) for round 0, 1, 2... after `delay`; returns when it is gone.
void killWhileSaving(const std::function<void(int round)>& save, std::chrono::microseconds delay)
{
    // The child never leaves its loop, so it runs none of the test's later checks or destructors,
    // such as the one that removes the folder. It works on its own copy of the parent's memory,
    // and the two share nothing but the files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int round = 0;; ++round)
            save(round);
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child makes certain that it no longer writes when the caller looks at the
    // folder, and it leaves no zombie process behind.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Shows that the child was still saving when the signal came and had not ended earlier for a
    // reason of its own.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// Moments from the first save's start to several saves in, spread by a step prime to the range.
std::chrono::microseconds moment(int attempt)
{
    // Attempt 0 gives 0 us, attempt 11 gives 3707, attempt 12 wraps round to 44 (4044 - 4000) and
    // attempt 23 gives 3751. As 337 shares no factor with 4000, no moment repeats within the
    // attempts made here.
    return std::chrono::microseconds((attempt * 337) % 4000);
}

constexpr int kAttempts = 24;

TEST(KilledSave, TradingSystemSaveLeavesTheFileWholeAndItsBackup)
{
    TempFolder folder;
    const std::string path = folder.file("system.pas");
    TradingSystemDocument documents[] = { version(path, 0), version(path, 1) };
    ASSERT_TRUE(saveTS(documents[0], true).ok());
    ASSERT_TRUE(saveTS(documents[1], true).ok()); // now the file and its backup exist
    // The file holds the second document and the backup the first, so the order is the reverse of
    // documents[]. That does no harm, since each check below accepts either version.
    const std::string versions[] = { readBytes(path), readBytes(folder.file("system.bak")) };
    ASSERT_NE(versions[0], versions[1]);
    // Each attempt starts from what the one before left in the folder, including a missing backup.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Alternating the two documents makes each save replace a file of another length.
        killWhileSaving([&](int round) { (void)saveTS(documents[round % 2], true); }, moment(attempt));
        SCOPED_TRACE("killed after " + std::to_string(moment(attempt).count()) + " us");
        // The new bytes take the backup's name: killed just before, the old backup is gone.
        const std::vector<std::string> names = namesIn(folder.file(""));
        ASSERT_TRUE(names == (std::vector<std::string> { "system.bak", "system.pas" })
                    || names == std::vector<std::string> { "system.pas" })
            << ::testing::PrintToString(names);
        const std::string file = readBytes(path);
        EXPECT_TRUE(file == versions[0] || file == versions[1]) << file.size() << " bytes";
        if (names.size() == 2) {
            const std::string backup = readBytes(folder.file("system.bak"));
            EXPECT_TRUE(backup == versions[0] || backup == versions[1]) << backup.size() << " bytes";
        }
    }
}

TEST(KilledSave, AtomicWriterLeavesTheFileWhole)
{
    TempFolder folder;
    const std::string path = folder.file("journal.tsv");
    // 3001 and 9001 bytes of different letters: a cut file or a mixture of both equals neither
    // version.
    const std::string versions[] = { std::string(3000, 'a') + "\n", std::string(9000, 'b') + "\n" };
    // Written before the first child starts, so that even a child killed before finishing a save
    // leaves a whole file to read.
    ASSERT_TRUE(writeFileAtomically(path, versions[0]).ok());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        killWhileSaving([&](int round) { (void)writeFileAtomically(path, versions[round % 2]); }, moment(attempt));
        SCOPED_TRACE("killed after " + std::to_string(moment(attempt).count()) + " us");
        const std::string file = readBytes(path);
        EXPECT_TRUE(file == versions[0] || file == versions[1]) << file.size() << " bytes";
        // The next write removes whatever name the killed writer had given its bytes.
        ASSERT_TRUE(writeFileAtomically(path, versions[attempt % 2]).ok());
        ASSERT_EQ(namesIn(folder.file("")), std::vector<std::string> { "journal.tsv" });
    }
}

} // namespace
} // namespace kestrelon::core
