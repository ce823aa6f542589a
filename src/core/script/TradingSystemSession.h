#pragma once
// One headless workbench with one chart: the history opened as the main window opens it, with its
// trading system attached from its file together with the file's settings (syntax, layers, candle
// coding, signal map, loading limit and external parameters) or, without a file, the template and
// the default settings of the program INI file. Used by the commands that run a trading system
// more than kestrelon-cli run does: the optimiser (one session per worker), the deal export and
// the report replay of kestrelon-cli, and the optimiser benchmark.
//
// A session is used from one thread at a time; several sessions may run in parallel once they are
// open (opening compiles against the shared script scope, so open them from one thread).

#include "core/common/Result.h"
#include "core/dealer/RunDriver.h"
#include "core/history/Workbench.h"
#include "core/script/TradingSystemFile.h"
#include "core/script/TradingSystemHooks.h"
#include "core/trading/TradingEvents.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelon::core {

struct SessionOptions {
    std::string history;                      // the history file
    std::optional<std::string> tradingSystem; // its trading-system file instead of the file rules
    std::optional<std::string> ini;           // the program INI file (settings, default profile)
    std::optional<std::string> period;        // a period to convert the history to
    std::optional<std::string> deposit;       // StartAccount
    std::optional<std::string> lot;           // LotParam
    std::optional<std::string> minCandle;     // the profile's MinCandle
    std::optional<std::string> lastCandle;    // the profile's LastCandle
    std::optional<bool> oppositeCandlePath;   // the program setting OppositeCandlePath
    bool runAfterLoad = true;                 // the loop the loader starts
    bool historyCache = false;                // loads use the binary history cache
};

class TradingSystemSession {
public:
    // Opens the history and attaches, compiles and (with runAfterLoad) runs its trading system.
    // Fails when the history cannot be loaded, the script does not compile or a run fails; a run
    // ended by the process-wide stop (core/common/StopRequest.h) is no failure: the session then
    // holds the chart as the run left it.
    static Result<std::unique_ptr<TradingSystemSession>> open(const SessionOptions& options);
    ~TradingSystemSession();

    Workbench& workbench() { return m_workbench; }
    Chart& chart() { return *m_chart; }
    TradingSystemDocument& document();
    RunDriver& driver() { return m_driver; }

    // The external parameters the script sees and the journal's parameter text come from table.
    void setParameters(const ExternalParameterTable& table);

    // One optimisation run from the state right after compilation: the table's working values,
    // the script put back into that state (compiled once, when the session opened: its globals,
    // routine locals and Random as right after that compile), "В начало истории", the loop, and
    // the journal row ClearStatistic(1) would drop (none when it drops nothing). A failing script
    // run is an error.
    Result<std::optional<JournalRow>> runCombination(const ExternalParameterTable& table, bool profitOnly);
    // The same run without the drop: the chart keeps the run's statistics, deal list and log.
    Result<void> runParameters(const ExternalParameterTable& table);

    // The linked orders on which the assumed path inside a candle decided, in the order they
    // were tested: in the last run (runParameters, runCombination), or since the session opened.
    const std::vector<IntrabarPathDecision>& pathDecisions() const;

    // The message of the first failure the program would have shown in a box, empty when none.
    const std::string& failure() const;
    // What the opening changed of the options given (a deposit below the minimum deposit).
    const std::vector<std::string>& notices() const;

private:
    TradingSystemSession();
    Result<void> load(const SessionOptions& options);

    class Run;
    class Events;
    Workbench m_workbench;
    RunDriver m_driver;
    std::unique_ptr<Events> m_events;
    std::unique_ptr<TradingSystemHooks> m_hooks;
    std::unique_ptr<Run> m_run;
    Chart* m_chart = nullptr;
    std::vector<std::string> m_notices;
};

} // namespace kestrelon::core
