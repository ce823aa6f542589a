/*
 * Opens one headless chart session and then reruns its trading system with other external
 * parameters. load builds the settings, hooks, desk and chart in that order, lets the history
 * loader attach and start the script, and turns what the loader, compiler or run reported into an
 * error. The reruns skip the loader: they publish parameters, put the script back and drive the
 * loop directly. Script failures and path decisions arrive through an event sink that the desk
 * points to, so that sink has to be installed before anything runs.
 */
#include "core/script/TradingSystemSession.h"

#include "core/common/IniFile.h"
#include "core/common/NumberFormat.h"
#include "core/common/StopRequest.h"
#include "core/dealer/Dealer.h"
#include "core/history/HistoryLoader.h"
#include "core/script/ChartOptimization.h"
#include "core/settings/HistoryProfile.h"
#include "core/settings/ProgramSettings.h"
#include "core/trading/TradingConditions.h"
#include "engine/host/Syntax.h"

#include <filesystem>

namespace kestrelon::core {

// Remembers what the program would have shown in a box.
class TradingSystemSession::Events final : public TradingEvents {
public:
    void scriptRunFailed(std::string_view question) override
    {
        // The first message is kept because later ones may only be consequences of it. An empty
        // string means no failure, which is how load and runParameters test it.
        if (failure.empty())
            failure = question;
    }
    void generalError(std::string_view message) override
    {
        if (failure.empty())
            failure = message;
    }
    void intrabarPathDecided(const IntrabarPathDecision& decision) override { pathDecisions.push_back(decision); }
    std::string failure;
    std::vector<IntrabarPathDecision> pathDecisions;
};

// The run part of the hooks: the driver's, and with runs off a load only prepares the chart.
class TradingSystemSession::Run final : public ChartRunHooks {
public:
    explicit Run(RunDriver& driver) : m_driver(driver) { }

    // Affects stepToCandle and runLoop only. resetRunResults is forwarded even when this is false,
    // so a load without a run still resets the results.
    bool runs = true;

    void resetRunResults(Chart& chart) override { m_driver.resetRunResults(chart); }
    void stepToCandle(Chart& chart, int num) override
    {
        if (runs)
            m_driver.stepToCandle(chart, num);
    }
    void runLoop(Chart& chart) override
    {
        if (runs)
            m_driver.runLoop(chart);
    }

private:
    RunDriver& m_driver;
};

namespace {

// The run's drop, caught on its way to the journal.
class CapturedDrop final : public StatisticJournalSink {
public:
    explicit CapturedDrop(bool profitOnly) : m_profitOnly(profitOnly) { }
    bool profitOnly() const override { return m_profitOnly; }
    // Copies the row, so it outlives the dealer call that produced it. If this is never called,
    // row stays empty and runCombination reports no row.
    void appendRun(const JournalRow& dropped) override { row = dropped; }
    std::optional<JournalRow> row;

private:
    bool m_profitOnly;
};

} // namespace

TradingSystemSession::TradingSystemSession() : m_driver(m_workbench) { }

// The workbench holds plain pointers to the hook, run and event objects. Members are destroyed in
// reverse order of declaration, so those objects go before the workbench does; clearing the
// pointers first keeps its teardown from reaching destroyed objects.
TradingSystemSession::~TradingSystemSession()
{
    m_workbench.hooks = {};
    m_workbench.desk.events = nullptr;
}

Result<std::unique_ptr<TradingSystemSession>> TradingSystemSession::open(const SessionOptions& options)
{
    std::unique_ptr<TradingSystemSession> session(new TradingSystemSession());
    // On failure the half-built session is destroyed when this function returns, so a caller never
    // gets a session whose m_chart is still null.
    if (Result<void> loaded = session->load(options); !loaded)
        return loaded.error();
    return session;
}

Result<void> TradingSystemSession::load(const SessionOptions& options)
{
    SettingsEnvironment environment;
    IniFile ini;
    std::string programIni;
    if (options.ini) {
        programIni = *options.ini;
        ini = IniFile(programIni);
        if (Result<void> read = ini.load(); !read)
            return read.error();
        environment.programFolder = std::filesystem::path(programIni).parent_path().string();
    } else {
        // Without an INI file the working directory serves as the program folder, and programIni
        // stays empty.
        environment.programFolder = std::filesystem::current_path().string();
    }
    m_events = std::make_unique<Events>();
    m_hooks = std::make_unique<TradingSystemHooks>(m_workbench, programIni);
    m_run = std::make_unique<Run>(m_driver);
    m_workbench.hooks = HistoryHooks { m_hooks.get(), m_run.get(), nullptr };
    m_workbench.desk.events = m_events.get();
    m_workbench.startupComplete = true;
    m_workbench.historyCache = options.historyCache;
    m_workbench.programFolder = environment.programFolder;
    LoadedSettings loadedSettings = loadSettings(ini, environment);
    m_workbench.settings = loadedSettings.settings;
    // Has to come before tradingConditionsFrom below, which builds the desk's conditions from
    // these settings.
    if (options.oppositeCandlePath)
        m_workbench.settings.oppositeCandlePath = *options.oppositeCandlePath;
    m_workbench.desk.minDeposit = loadedSettings.minDeposit;
    m_workbench.desk.conditions = tradingConditionsFrom(m_workbench.settings);

    Chart& chart = m_workbench.createChart();
    m_workbench.makeCurrent(chart);
    m_chart = &chart;
    // Replaces the whole profile except loadCandles, so the minCandle and lastCandle options are
    // applied after it; set earlier, they would be overwritten.
    readProfile(ini, "Config", chart.profile);
    if (options.deposit) {
        // The deposit field's rule: below the minimum deposit, the minimum deposit.
        m_workbench.desk.startAccount = *options.deposit;
        // Relies on desk.minDeposit having been set above. The notice quotes the requested text
        // first and then startAccount as it stands after the check.
        if (checkStartDeposit(m_workbench.desk))
            m_notices.push_back("the deposit " + *options.deposit
                                + " is below the minimum deposit: the run starts with " + m_workbench.desk.startAccount);
    }
    if (options.lot)
        m_workbench.desk.lotParam = *options.lot;
    if (options.minCandle)
        chart.profile.minCandle = *options.minCandle;
    if (options.lastCandle)
        chart.profile.lastCandle = *options.lastCandle;
    if (options.tradingSystem) {
        chart.scriptFileName = *options.tradingSystem;
        m_workbench.settings.scriptsPath.clear(); // the given file, not the scripts folder's
    }
    // Set after readProfile so that a stored profile cannot switch the loop off. Whether the loop
    // really executes is then decided by m_run->runs alone.
    chart.profile.loopAfterHistoryLoaded = true;

    // With a period given, the first load must not run the script, because its candles are about
    // to be converted. For example, runAfterLoad true with a period gives runs false here and true
    // for the reload, so the system runs once, on the converted history.
    m_run->runs = options.runAfterLoad && !options.period;
    Result<void> loaded = loadHistory(m_workbench, LoadMode::Interactive, options.history);
    if (loaded && options.period) {
        // The main window's period change: reload the history converted to the chosen period.
        m_run->runs = options.runAfterLoad;
        chart.period = *options.period;
        m_workbench.periodChanged = true;
        loaded = loadHistory(m_workbench, LoadMode::Reload);
    }
    if (!loaded)
        return loaded.error();
    // Checked from cause to consequence: a load error comes before a compile message, and a
    // compile message before a run failure.
    if (m_hooks->lastLoadError())
        return *m_hooks->lastLoadError();
    if (!m_hooks->lastCompileMessage().empty())
        return makeError("script.compile", m_hooks->lastCompileMessage());
    // A run ended by the process-wide stop is no failure: the chart holds what ran.
    if (!m_events->failure.empty() && !stopRequested())
        return makeError("script.run", m_events->failure);
    // Ends the suppression used while opening, so later hook calls reach the driver even when
    // runAfterLoad was false.
    m_run->runs = true;
    return {};
}

void TradingSystemSession::setParameters(const ExternalParameterTable& table)
{
    publishParameters(m_chart->trading, table);
}

// Runs the parameters, then has a temporary dealer clear the statistics while the desk's journal
// points at a local sink. The row that would have gone to the journal lands in that sink instead.
Result<std::optional<JournalRow>> TradingSystemSession::runCombination(const ExternalParameterTable& table, bool profitOnly)
{
    if (Result<void> ran = runParameters(table); !ran)
        return ran.error();
    Chart& chart = *m_chart;
    DeskState& desk = m_workbench.desk;
    CapturedDrop drop(profitOnly);
    StatisticJournalSink* journal = desk.journal;
    // The sink lives on this stack frame, so the previous journal has to be put back before
    // returning, or the desk would keep a dangling pointer.
    desk.journal = &drop;
    Dealer(chart, desk, m_workbench.logPrefix, m_workbench.loopRunning).clearStatistic(1);
    desk.journal = journal;
    return drop.row;
}

Result<void> TradingSystemSession::runParameters(const ExternalParameterTable& table)
{
    Chart& chart = *m_chart;
    DeskState& desk = m_workbench.desk;
    setParameters(table);
    chart.optimising = true;
    m_events->pathDecisions.clear(); // the decisions of this run only
    // Every combination starts from the state right after compilation: the script, compiled once,
    // is put back into that state (compiled afresh only when it has none).
    desk.setLot = 0;
    desk.singleCourse = false;
    desk.prevState.clear();
    desk.prevItems = 0.0;
    desk.prevProfit = 0.0;
    // Compilation is attempted only when the restart returns false, so the usual run avoids its
    // cost. The error is returned only if both fail.
    if (!m_hooks->restartScript(chart) && !m_hooks->compileScript(chart))
        return makeError("script.compile", m_hooks->lastCompileMessage());
    m_driver.first();
    m_driver.runLoop(LoopKind::Loop);
    // Unlike load, this does not consult stopRequested: any recorded failure makes the run an
    // error.
    if (!m_events->failure.empty())
        return makeError("script.run", m_events->failure);
    return {};
}

const std::vector<IntrabarPathDecision>& TradingSystemSession::pathDecisions() const
{
    // This is a reference to the live list, which the next runParameters clears; copy it to keep
    // one run's decisions.
    return m_events->pathDecisions;
}

const std::string& TradingSystemSession::failure() const
{
    return m_events->failure;
}

const std::vector<std::string>& TradingSystemSession::notices() const
{
    return m_notices;
}

TradingSystemDocument& TradingSystemSession::document()
{
    return m_hooks->documentOf(*m_chart);
}

} // namespace kestrelon::core
