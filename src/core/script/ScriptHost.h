#pragma once
// ScriptTradingSystem: a chart's trading system run by our script engine. It owns the chart's
// engine instance (script lines, syntax, host variables, compiled program) and implements the
// execution step's TradingSystem interface with it.
//
// Variables. AddVariablesToScript writes the 39 host variables in their fixed order and with their
// fixed value kinds (the table of HostVariables.h), then one real per external parameter,
// last, so that a parameter named like a built-in variable overrides it. The variables are bound
// to engine slots once per compilation, so a write per candle costs no name lookup; texts are
// turned into script strings only when they change. Once compiled, only the variables the
// program names are written before a run and read back after it (a variable the script never
// names cannot change what it does, and reads back as it was written); the others are written
// from the kept values when the instance is read by name (evaluation, the tests, debug views).
//
// Layers. The script sees the workbench's Layers array as a two-dimensional array [1..M, 1..5],
// M being the workbench array's size (fixed at compilation from all open charts). Its elements are
// rewritten in place before each run; after the run the script's array replaces the workbench's.
//
// Calls. While run() is active, the 22 script functions reach the program through the
// Dealer given to run(): the instance that runs is the current chart's. Outside a run (the
// editor's "=" evaluation), the general functions work and the chart functions fail with a
// run-time error unless evaluate() is given a dealer.
//
// Stopping. interrupt() ends the run in progress at the engine's next check with the run-time
// error "Выполнение скрипта прервано" (engine::kInterruptedMessage); it may be called from any
// thread, and between runs it does nothing. While a script runs, the poll hook set by
// setInterruptPoll() is called on the running thread about every 20 ms of script time: the
// workbench pumps its event loop there, so a click on "Стоп" (RunDriver::stop(), which interrupts
// the current chart's system) or closing the window reaches a script stuck in an endless loop.
// The process-wide stop (core/common/StopRequest.h, set by signal handlers) is honoured at the
// same check and before every run: a run then ends, or fails at once, with the same error.
//
//   system.setInterruptPoll([&] { QCoreApplication::processEvents(); });   // GUI thread
//   ... inside processEvents, the "Стоп" handler: driver.stop();
//
// Failures: compile errors are kept as CompileError (position "line:column" and message); a
// run-time error comes back from run() as an Error whose message is the engine's text; values
// that do not convert on read-back come back as Errors.

#include "core/common/Result.h"
#include "core/script/ScriptApi.h"
#include "core/script/ScriptIndicators.h"
#include "core/trading/TradingSystem.h"
#include "engine/host/ScriptInstance.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

// The engine's shared global scope with the program's constants and functions added (once).
engine::GlobalScope& scriptScope();

// The names of the 39 host variables, in the order AddVariablesToScript writes them.
std::span<const std::string_view> scriptVariableNames();

class Chart;
struct DeskState;
class ScriptTradingSystem;

class ScriptTradingSystem final : public TradingSystem {
public:
    explicit ScriptTradingSystem(engine::GlobalScope& scope = scriptScope());
    ~ScriptTradingSystem() override;

    engine::ScriptInstance& instance() { return m_instance; }
    const engine::ScriptInstance& instance() const { return m_instance; }

    void setSyntax(engine::Syntax syntax) { m_instance.setSyntax(syntax); }
    engine::Syntax syntax() const { return m_instance.syntax(); }
    void setLines(std::vector<std::string> lines);
    const std::vector<std::string>& lines() const { return m_instance.lines(); }

    // CompileTS after the workbench has recreated its Layers array for all open charts: clears
    // the instance, puts the default script in place of a text of fewer than two lines, writes
    // the variables (so the compiler knows every name) and compiles. True without errors.
    bool compile(const ScriptVariables& variables, const LayersArray& layers);
    // Clears the instance (variables, compiled program, error).
    void clear();
    // Puts the script back into the state right after its last successful compile (its globals,
    // routine locals and Random as they were then, the Move sums dropped), so that the next run
    // is the first after that compile without compiling again. False, changing nothing, when there
    // is no such state (never compiled, failed, cleared since, or a run in progress).
    bool restart();

    // The editor's "=": evaluates an expression of the current syntax in this instance. With a dealer
    // given, chart functions act on its chart.
    engine::EvaluationResult evaluate(std::string_view expression, Dealer* dealer = nullptr);

    // TradingSystem
    int lineCount() const override { return static_cast<int>(m_instance.lines().size()); }
    const CompileError* compileError() const override { return m_compileError ? &*m_compileError : nullptr; }
    void writeVariables(const ScriptVariables& variables, const LayersArray& layers) override;
    Result<void> run(Dealer& dealer) override;
    void updateVariable(std::string_view name, double value) override;
    void updateVariable(std::string_view name, bool value) override;
    Result<bool> readTerminate() override;
    Result<void> readLayers(LayersArray& layers) override;
    Result<double> readCandleColor() override;
    Result<std::int64_t> readSetLot() override;
    void interrupt() override { m_instance.requestInterrupt(); }

    // The most the script's strings and arrays may take together (the program setting
    // ScriptMemoryMB); past it a run ends with the engine's "Out of memory: ..." error.
    void setMemoryBudget(std::size_t bytes)
    {
        engine::RunLimits limits = m_instance.limits();
        limits.memoryBudget = bytes;
        m_instance.setLimits(limits);
    }

    // The hook called about every 20 ms of script run time while a run is in progress (null: none).
    void setInterruptPoll(std::function<void()> poll) { m_poll = std::move(poll); }

    // The dealer of the run in progress on this thread, or null outside a run.
    static Dealer* currentDealer();
    // The running Move sums of that run's script (kept until the script is compiled again).
    static MoveSums* currentMoveSums();

    // The host variables and the texts among them (the table of HostVariables.h).
    static constexpr std::size_t kVariableCount = 39;
    static constexpr std::size_t kTextCount = 4;

private:
    void bindVariables();
    void bindUse();
    bool unused(std::size_t slot) const;
    void writeSlot(std::size_t slot, const ScriptVariables& v, std::span<const std::string_view, kTextCount> texts,
                   const LayersArray& layers);
    void refreshUnused();
    void writeText(std::size_t slot, std::string_view text);
    void writeLayers(const LayersArray& layers);
    engine::VariableHandle handleOf(std::string_view name);

    engine::ScriptInstance m_instance;
    std::optional<CompileError> m_compileError;
    std::array<engine::VariableHandle, kVariableCount> m_handles {};
    bool m_bound = false;
    // Last text written per text variable and its script value (shared, not rebuilt per candle).
    struct TextCache {
        std::string text;
        engine::Value value;
        bool valid = false;
    };
    std::array<TextCache, kVariableCount> m_texts {};
    std::vector<std::pair<std::string, engine::VariableHandle>> m_parameterHandles;
    std::function<void()> m_poll;
    // What the compiled program names: only those variables are written before a run and read
    // back after it. The others (bits of m_unused) are kept from the last publication and written
    // when the instance is read by name (m_stale: not written since).
    bool m_useBound = false;
    std::vector<unsigned char> m_usedSlots;
    std::uint64_t m_unused = 0;
    std::uint64_t m_stale = 0;
    ScriptVariables m_pending;
    std::array<std::string, kTextCount> m_pendingTexts;
    LayersArray m_pendingLayers;
    MoveSums m_moveSums;
    engine::ProgramState m_compiledState; // taken right after the last successful compile
};

// The chart's script trading system, created (empty, PascalScript) when the chart has none.
ScriptTradingSystem& scriptSystemOf(Chart& chart);

// The start of a run from the state right after compilation without compiling again: the
// workbench's Layers array recreated as compileTradingSystem does, then system.restart(). False
// when the system has no state to restart from (compile it then).
bool restartTradingSystem(ScriptTradingSystem& system, const Chart& chart, DeskState& desk,
                          std::span<const Chart* const> openCharts);

// CompileTS for a chart whose trading system is a ScriptTradingSystem: recreates the workbench's
// Layers array (all zeros) with as many layers as the largest LayersCount of the open charts (the
// chart itself counts even when it is not listed), publishes the chart's variables so that the
// compiler knows every name, and compiles. Returns the compile error, or nullptr on success.
const CompileError* compileTradingSystem(ScriptTradingSystem& system, const Chart& chart, DeskState& desk,
                                         std::span<const Chart* const> openCharts);

} // namespace kestrelon::core
