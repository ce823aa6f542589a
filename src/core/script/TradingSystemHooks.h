#pragma once
// The trading-system hooks of a history load, with the trading-system file loader: a history load
// attaches the chart's trading system from its file with all the file's settings (syntax, layers,
// candle coding, signal map, loading limit, external parameters), or the template with the default
// settings of the program INI file; closing a chart and reloading its history offer to save a
// modified trading system (AskSaveTS). The windows give it their boxes (TradingSystemDialogs);
// headless, nothing is asked and nothing is saved. The compiles are the script host's: the hooks
// hold a ScriptHostHooks and add the dialogs' report of each compile.
//
// The hooks keep each chart's TradingSystemDocument (the file's encoding and line breaks, the
// parameter table) for as long as the chart is open; forget() drops it when the chart closes.

#include "core/script/ScriptHostHooks.h"
#include "core/script/TradingSystemFile.h"

#include <map>
#include <optional>
#include <string>

namespace kestrelon::core {

// The boxes a trading-system load shows, given by the windows.
class TradingSystemDialogs {
public:
    virtual ~TradingSystemDialogs() = default;
    // The Yes/No box: true for Yes.
    virtual bool ask(const YesNoQuestion& question) = 0;
    // The standard error box.
    virtual void showError(std::string_view message) = 0;
    // After every compilation of a chart's script, with the compile error text when it failed.
    virtual void compiled(Chart& chart, bool ok, std::string_view message) { (void)chart, (void)ok, (void)message; }
};

class TradingSystemHooks final : public ChartSystemHooks {
public:
    // Without dialogs every question is answered No and nothing is shown.
    TradingSystemHooks(Workbench& workbench, std::string programIni, TradingSystemDialogs* dialogs = nullptr)
        : m_workbench(workbench), m_scriptHost(workbench), m_programIni(std::move(programIni)), m_dialogs(dialogs)
    {
    }

    void loadTradingSystem(Chart& chart) override;
    void loadDefaultTradingSystem(Chart& chart) override;
    bool compileScript(Chart& chart) override;
    void askSaveTradingSystem(Chart& chart) override;

    // The script host's restart and last compile error text (ScriptHostHooks).
    bool restartScript(Chart& chart) { return m_scriptHost.restartScript(chart); }
    const std::string& lastCompileMessage() const { return m_scriptHost.lastCompileMessage(); }

    // The chart's trading system as its file holds it (created empty on first use).
    TradingSystemDocument& documentOf(const Chart& chart);
    void forget(const Chart& chart) { m_documents.erase(&chart); }
    const std::string& programIni() const { return m_programIni; }

    // The last failure to read a trading-system file or the default settings, for the error box.
    const std::optional<Error>& lastLoadError() const { return m_loadError; }

private:
    bool ask(const YesNoQuestion& question) { return m_dialogs != nullptr && m_dialogs->ask(question); }
    void showError(std::string_view message)
    {
        if (m_dialogs != nullptr)
            m_dialogs->showError(message);
    }
    void apply(Chart& chart);

    Workbench& m_workbench;
    ScriptHostHooks m_scriptHost;
    std::string m_programIni;
    TradingSystemDialogs* m_dialogs; // not owned; may be null
    std::map<const Chart*, TradingSystemDocument> m_documents;
    std::optional<Error> m_loadError;
};

} // namespace kestrelon::core
