#pragma once
// One headless workbench with one chart: the history opened as the main window opens it, with its
// trading system attached from its file together with the file's settings (syntax, layers, candle
// coding, signal map, loading limit and external parameters) or, without a file, the template and
// the default settings of the program INI file. Used by the commands that run a trading system
// more than `run` does: optimize (one session per worker) and export-xpressanal.
//
// A session is used from one thread at a time; several sessions may run in parallel once they are
// open (opening compiles against the shared script scope, so open them from one thread).

#include "cli/CommandRegistry.h"
#include "core/common/Result.h"
#include "core/history/RunDriver.h"
#include "core/history/Workbench.h"
#include "core/script/ScriptHostHooks.h"
#include "core/script/TradingSystemFile.h"

#include <memory>
#include <optional>
#include <string>

namespace kestrelon::cli {

struct SessionOptions {
    std::string history;
    std::optional<std::string> tradingSystem; // --ts
    std::optional<std::string> ini;           // --ini
    std::optional<std::string> period;        // --period
    std::optional<std::string> deposit;       // --deposit
    std::optional<std::string> lot;           // --lot
    std::optional<std::string> minCandle;     // --min-candle
    std::optional<std::string> lastCandle;    // --last-candle
    bool runAfterLoad = true;                 // the loop the loader starts
};

// Reads the options shared with `run`; a usage error comes back as its message.
core::Result<SessionOptions> sessionOptionsFrom(const Arguments& args);

class TradingSystemSession {
public:
    // Opens the history and attaches, compiles and (with runAfterLoad) runs its trading system.
    // Fails when the history cannot be loaded, the script does not compile or a run fails.
    static core::Result<std::unique_ptr<TradingSystemSession>> open(const SessionOptions& options);
    ~TradingSystemSession();

    core::Workbench& workbench() { return m_workbench; }
    core::Chart& chart() { return *m_chart; }
    core::TradingSystemDocument& document() { return m_document; }
    core::RunDriver& driver() { return m_driver; }

    // The external parameters the script sees and the journal's parameter text come from table.
    void setParameters(const core::ExternalParameterTable& table);

    // One optimisation run from the state right after compilation: the table's working values,
    // a fresh compilation, "В начало истории", the loop, and the journal row ClearStatistic(1)
    // would drop (none when it drops nothing). A failing script run is an error.
    core::Result<std::optional<core::JournalRow>> runCombination(const core::ExternalParameterTable& table,
                                                                 bool profitOnly);

    // The message of the first failure the program would have shown in a box, empty when none.
    const std::string& failure() const;

private:
    TradingSystemSession();
    core::Result<void> load(const SessionOptions& options);

    class Hooks;
    class Events;
    core::Workbench m_workbench;
    core::RunDriver m_driver;
    core::TradingSystemDocument m_document;
    core::ExternalParameterTable m_parameters;
    std::unique_ptr<Events> m_events;
    std::unique_ptr<Hooks> m_hooks;
    core::Chart* m_chart = nullptr;
};

} // namespace kestrelon::cli
