#pragma once
// The script host's history hooks with the trading-system file loader: a history load attaches
// the chart's trading system from its file with all the file's settings (syntax, layers, candle
// coding, signal map, loading limit, external parameters), or the template with the default
// settings of the program INI file; closing a chart and reloading its history offer to save a
// modified trading system (AskSaveTS). The windows (and kestrelon-cli) derive from this class and
// answer the questions; headless, nothing is asked and nothing is saved.
//
// The hooks keep each chart's TradingSystemDocument (the file's encoding and line breaks, the
// parameter table) for as long as the chart is open; forget() drops it when the chart closes.

#include "core/script/ScriptHostHooks.h"
#include "core/script/TradingSystemFile.h"

#include <map>
#include <optional>
#include <string>

namespace kestrelon::core {

class TradingSystemHooks : public ScriptHostHooks {
public:
    TradingSystemHooks(Workbench& workbench, std::string programIni)
        : ScriptHostHooks(workbench), m_programIni(std::move(programIni))
    {
    }

    void loadTradingSystem(Chart& chart) override;
    void loadDefaultTradingSystem(Chart& chart) override;
    void askSaveTradingSystem(Chart& chart) override;

    // The chart's trading system as its file holds it (created empty on first use).
    TradingSystemDocument& documentOf(const Chart& chart);
    void forget(const Chart& chart) { m_documents.erase(&chart); }
    const std::string& programIni() const { return m_programIni; }

    // The last failure to read a trading-system file or the default settings, for the error box.
    const std::optional<Error>& lastLoadError() const { return m_loadError; }

protected:
    // The Yes/No box; headless: No.
    virtual bool ask(const YesNoQuestion& question)
    {
        (void)question;
        return false;
    }
    // The standard error box; headless: nothing.
    virtual void showError(std::string_view message) { (void)message; }

private:
    void apply(Chart& chart);

    std::string m_programIni;
    std::map<const Chart*, TradingSystemDocument> m_documents;
    std::optional<Error> m_loadError;
};

} // namespace kestrelon::core
