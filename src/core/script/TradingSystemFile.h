#pragma once
// Trading-system files (".pas"): the script text followed by the trading system's settings as the
// INI sections Config and ForeignParams, and the operations that attach, load, compile and save the
// trading system of a chart.
//
// File layout, in this order:
//   1. the script, one line per line;
//   2. "[Config]" and the keys SyntaxType, LayersCount, Code_Absent, Code_Small, Code_Average,
//      Code_Candles, Code_Mode, Signals, LoadCandles (SyntaxType and LayersCount only for a chart's
//      settings, never for the default settings of the program INI file);
//   3. "[ForeignParams]" and one "name=working, test, min, max, step, testvalue // description"
//      line per named parameter, when there is one.
// Reading cuts the script at the first line that is "[Config]" in any letter case (blanks around
// it ignored): that line and everything after it are settings, never script text. The settings are
// read from that part only, so a script line that happens to look like a section header cannot
// be taken for one.
//
// Encodings: a file is read as UTF-8 when its bytes are valid UTF-8, otherwise as Windows-1251 (the
// files of the Windows program), and written back in the encoding and line breaks it was read
// with; a new file is UTF-8 with "\n" line breaks.
//
// Saving is atomic: the new text goes to a temporary file beside the target first; only when it is
// completely written is the previous file kept as ".bak" (with CreateBackup) and the new one moved
// in place. A save that fails at any step leaves the previous file and its ".bak" as they were and
// reports the system's message.

#include "core/common/IniFile.h"
#include "core/common/Result.h"
#include "core/common/TextEncoding.h"
#include "core/history/CandleCoding.h"
#include "core/script/ExternalParameters.h"
#include "core/trading/Layers.h"
#include "core/trading/TradingSystem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

inline constexpr std::string_view kSyntaxTypeKey = "SyntaxType";
inline constexpr std::string_view kConfigSection = "Config";
inline constexpr std::string_view kForeignParamsSection = "ForeignParams";
inline constexpr int kDefaultLayersCount = 5;

// The settings stored with a trading system.
struct TradingSystemSettings {
    std::string syntaxType = "PascalScript";
    int layersCount = kDefaultLayersCount; // 0..20
    CandleCoding coding;                   // Code_Absent ... Code_Mode
    SignalMap signals = SignalMap::withDefaults();
    std::string loadCandles = "0";
    ExternalParameterTable parameters;
};

// Whose settings are read or written: a chart's (with syntax and layer count) or the default
// settings of a profile that belongs to no chart.
enum class SettingsOwner { Chart, NoChart };

// ReadTSSettings: nothing changes without section Config; the table is replaced only when section
// ForeignParams exists. Returns whether section Config was found.
bool readTSSettings(const IniFile& ini, TradingSystemSettings& settings, SettingsOwner owner);
// WriteTSSettings on an INI file in memory: the Config keys in their order, then section
// ForeignParams rewritten with one line per named parameter.
void writeTSSettings(IniFile& ini, const TradingSystemSettings& settings, SettingsOwner owner);
// The same on a file: reading a missing file changes nothing; writing does nothing when no file
// exists at path. The file keeps its encoding.
Result<bool> readTSSettingsFile(const std::string& path, TradingSystemSettings& settings, SettingsOwner owner);
Result<void> writeTSSettingsFile(const std::string& path, const TradingSystemSettings& settings, SettingsOwner owner);

// The trading-system name: the first line of the script from its fourth character, trimmed.
std::string tradingSystemName(const std::vector<std::string>& script);

// Index of the line that ends the script ("[Config]" in any case), or lines.size().
std::size_t configLineIndex(const std::vector<std::string>& lines);

// A chart's trading system as its file holds it, with the state the program keeps beside it.
struct TradingSystemDocument {
    std::string fileName;            // ScriptFileName; may name a file that does not exist yet
    std::vector<std::string> script; // UTF-8 lines
    TradingSystemSettings settings;
    TextEncoding encoding = TextEncoding::Utf8; // of the file it was read from
    bool crlf = false;                          // line breaks of that file
    bool modified = false;
    int caretLine = 0; // the editor's caret, kept while the editor is closed
    int caretColumn = 0;
    std::optional<CompileError> compileError;

    std::string name() const { return tradingSystemName(script); }
};

// The text of the file as SaveTS writes it.
std::string tradingSystemFileText(const TradingSystemDocument& document);
// Reads a file's text (UTF-8) into script and settings, as LoadTSFile does.
void parseTradingSystemText(std::string_view utf8Text, TradingSystemDocument& document);

// LoadTSFile: the file's lines become the script, ReadTSSettings on the same file; the caller
// decides what a missing file means.
Result<void> loadTSFile(TradingSystemDocument& document);
// SaveTS: atomic write with the ".bak" rule; clears the modified flag on success only.
Result<void> saveTS(TradingSystemDocument& document, bool createBackup);

// AskSaveTS as a question the window asks with a Yes/No box. Asked only when the trading system
// is modified; asking clears the flag whatever the answer. Yes means saveTS.
struct YesNoQuestion {
    std::string title;
    std::string text;
};
std::optional<YesNoQuestion> askSaveTS(TradingSystemDocument& document, std::string_view chartCaption);
// The question's text for a file that exists or not.
std::string askSaveText(const TradingSystemDocument& document, std::string_view chartCaption, bool fileExists);

// The file name a history looks for: folder + the history file's name with extension ".pas".
std::string tradingSystemPathFor(std::string_view folder, std::string_view historyFileName);

// The chart's engine instance as CompileTS drives it (the script host implements it).
class TradingSystemCompiler {
public:
    virtual ~TradingSystemCompiler() = default;
    // Drops the variables and the compiled program.
    virtual void clear() = 0;
    // Takes the script and syntax, writes every script variable (so the compiler knows the names)
    // with the workbench's Layers array, and compiles. None on success.
    virtual std::optional<CompileError> compile(const std::vector<std::string>& script, std::string_view syntaxType,
                                                const LayersArray& layers)
        = 0;
};

// What the trading-system operations ask of the windows. Headless runs use the defaults: no box
// is shown, no file is chosen, every question is answered No.
class TradingSystemUi {
public:
    virtual ~TradingSystemUi() = default;
    // A line of the chart log, highlighted and without the candle prefix.
    virtual void writeLog(std::string_view text) { (void)text; }
    virtual void appendToLastLogLine(std::string_view text) { (void)text; }
    // The caption of the frame around the chart log, and the profile's "Файл торговой системы:".
    virtual void showTradingSystem(std::string_view name, std::string_view fileName) { (void)name, (void)fileName; }
    // An error box with an OK button.
    virtual void showError(std::string_view text) { (void)text; }
    virtual bool ask(const YesNoQuestion& question)
    {
        (void)question;
        return false;
    }
    // The file-open box of acLoadTS; none when cancelled.
    struct OpenFileRequest {
        std::string title;
        std::string defaultExtension;
        std::string filter;
        std::string folder;
    };
    virtual std::optional<std::string> chooseFile(const OpenFileRequest& request)
    {
        (void)request;
        return std::nullopt;
    }
    virtual void clearChart() { }                                             // "Очистить все"
    virtual void openEditor() { }                                             // acTS
    virtual void startLoop(bool chartJustCleared) { (void)chartJustCleared; } // "Цикл"
};

// CompileTS. otherChartsLayersCount is the largest LayersCount among the other open charts (0 when
// none); the Layers array is recreated with as many rows of zeros as the largest count of all. A failure is kept in the
// document and shown once in the error box.
bool compileTS(TradingSystemDocument& document, TradingSystemCompiler& compiler, LayersArray& layers,
               int otherChartsLayersCount, TradingSystemUi& ui);

// How a history is being opened (for AttachTS).
enum class HistoryOpening { ByUser, RestoreOrReload };

struct TradingSystemEnvironment {
    std::string scriptsPath;   // program setting ScriptsPath
    std::string programFolder; // the executable's folder
    std::string programIni;    // the program INI file (default settings)
    bool createBackup = true;
};

// AttachTS, steps 1-4 (before the history is read): choose the file, load it or take the default
// trading system (the template script and the default settings).
void attachTS(TradingSystemDocument& document, HistoryOpening opening, std::string_view historyFileName,
              const TradingSystemEnvironment& environment, TradingSystemUi& ui);
// AttachTS, step 5 (after the history was read): compile; true when the history opening goes on,
// false when the editor was opened for a compilation error.
bool compileAttachedTS(TradingSystemDocument& document, TradingSystemCompiler& compiler, LayersArray& layers,
                       int otherChartsLayersCount, TradingSystemUi& ui);

// acLoadTS: "Загрузить торговую систему...". Returns false when nothing was loaded.
bool loadTradingSystemAction(TradingSystemDocument& document, TradingSystemCompiler& compiler, LayersArray& layers,
                             int otherChartsLayersCount, const TradingSystemEnvironment& environment,
                             std::string_view chartCaption, TradingSystemUi& ui);

} // namespace kestrelon::core
