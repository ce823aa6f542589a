#include "core/script/StepController.h"

#include <utility>

namespace kestrelon::core {

StepController::StepController(engine::ScriptInstance& instance, Wait wait, LineReached lineReached)
    : m_instance(instance), m_wait(std::move(wait)), m_lineReached(std::move(lineReached))
{
}

StepController::~StepController()
{
    if (m_active)
        m_instance.setLineHook({});
}

StepOutcome StepController::step(const Runner& runner)
{
    StepOutcome outcome;
    if (m_active) {
        m_waiting = false; // the hook leaves its wait and the run goes on to the next line
        outcome.kind = StepOutcome::Kind::Released;
        return outcome;
    }
    if (!m_instance.compile()) {
        outcome.kind = StepOutcome::Kind::CompileFailed;
        outcome.compileError = m_instance.firstError();
        return outcome;
    }
    // The full run brings the script's state to where a normal run leaves it. A run-time error
    // there does not prevent the stepped run: it reaches the same error line by line.
    (void)runner();

    m_active = true;
    m_stopRequested = false;
    m_instance.setLineHook([this](const engine::LineEvent& event) { return onLine(event); });
    Result<void> run = runner();
    m_instance.setLineHook({});
    m_active = false;
    m_waiting = false;
    m_line = m_column = 0;

    outcome.kind = StepOutcome::Kind::Finished;
    outcome.stopped = m_stopRequested;
    if (!run)
        outcome.runError = run.error();
    m_stopRequested = false;
    return outcome;
}

void StepController::stop()
{
    if (!m_active)
        return;
    m_stopRequested = true;
    m_waiting = false;
}

engine::HookAction StepController::onLine(const engine::LineEvent& event)
{
    if (m_stopRequested)
        return engine::HookAction::Stop;
    if (!event.unit.empty())
        return engine::HookAction::Continue;
    m_line = event.line;
    m_column = event.column;
    m_waiting = true;
    if (m_lineReached)
        m_lineReached(event);
    while (m_waiting && !m_stopRequested)
        m_wait();
    m_waiting = false;
    return m_stopRequested ? engine::HookAction::Stop : engine::HookAction::Continue;
}

} // namespace kestrelon::core
