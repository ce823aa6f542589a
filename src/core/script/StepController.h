#pragma once
// StepController: the script editor's step-by-step run ("Пошаговое выполнение", F8) on a chart's
// script engine instance, without any window.
//
// A step run goes in this order:
//   1. the script is compiled and run once in full (the combined compile-and-run); a script that
//      does not compile ends here with the compiler's first error;
//   2. the engine's line hook is set and the script runs again; before each line of the script
//      itself the hook records the line, tells the window (lineReached) and waits: it calls the
//      window's wait turn (one pass of its message loop) until the line is released by the next
//      step(), or until stop() is called;
//   3. when the run ends, fails or is stopped, the hook is removed and the outcome carries the
//      finishing message.
// Lines of included files are run without waiting: the editor shows the script's own text only.
//
// step() is re-entrant by design: the window calls it from its F8 handler while an earlier step()
// is still waiting inside the hook (a nested turn of the message loop); that call only releases
// the line. stop() ends the waiting run at the line it waits on (the run ends as Stopped); it is
// what closing the editor during a step run does, so the window can close once step() returns.
//
// The runner runs the compiled program once with the chart's context (the chart's dealer), so the
// script functions act on the current chart as in a normal run; the script variables keep the
// values they were last given.

#include "core/common/Result.h"
#include "engine/host/ScriptInstance.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelon::core {

inline constexpr std::string_view kStepRunFinishedMessage = "Пошаговое выполнение скрипта завершено!";

struct StepOutcome {
    enum class Kind {
        Released,      // a waiting run was released to its next line; nothing else happened
        CompileFailed, // the script does not compile: run the editor's Compile action
        Finished,      // the run ended (completed, failed or stopped): show the finishing message
    };
    Kind kind = Kind::Finished;
    engine::Diagnostic compileError; // CompileFailed
    std::optional<Error> runError;   // Finished with a run-time error of either run
    bool stopped = false;            // Finished because stop() was called
};

class StepController {
public:
    using Runner = std::function<Result<void>()>;
    using Wait = std::function<void()>;
    using LineReached = std::function<void(const engine::LineEvent&)>;

    // wait: one turn of the window's message loop (it should block until an event arrives);
    // lineReached: move the caret to the line and focus the text (may be empty).
    StepController(engine::ScriptInstance& instance, Wait wait, LineReached lineReached = {});
    ~StepController();
    StepController(const StepController&) = delete;
    StepController& operator=(const StepController&) = delete;

    StepOutcome step(const Runner& runner);
    void stop();

    bool active() const { return m_active; }   // a step run is in progress
    bool waiting() const { return m_waiting; } // the run waits at a line
    int line() const { return m_line; }        // the line it waits at (1-based), 0 when none
    int column() const { return m_column; }

private:
    engine::HookAction onLine(const engine::LineEvent& event);

    engine::ScriptInstance& m_instance;
    Wait m_wait;
    LineReached m_lineReached;
    bool m_active = false;
    bool m_waiting = false;
    bool m_stopRequested = false;
    int m_line = 0;
    int m_column = 0;
};

} // namespace kestrelon::core
