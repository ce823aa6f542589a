#include "core/script/ScriptHost.h"

#include "core/common/StopRequest.h"
#include "core/dealer/Dealer.h"
#include "core/dealer/VariablePublisher.h"
#include "core/history/Chart.h"
#include "core/script/HostVariables.h"
#include "core/script/ScriptCalls.h"
#include "core/script/TemplateSystem.h"
#include "core/trading/DeskState.h"

#include <algorithm>
#include <cstring>

#include <mutex>

namespace kestrelon::core {

using namespace hostslot;

using engine::Value;

namespace {

// The names of the host variables, in their table's order.
const std::array<std::string_view, VarCount>& hostVariableNames()
{
    static const std::array<std::string_view, VarCount> names = [] {
        std::array<std::string_view, VarCount> table {};
        for (std::size_t i = 0; i < VarCount; ++i)
            table[i] = hostVariables()[i].name;
        return table;
    }();
    return names;
}

thread_local Dealer* t_currentDealer = nullptr;
thread_local MoveSums* t_currentMoveSums = nullptr;

// Makes dealer the current chart's (and sums the running script's) for the lifetime of the guard.
class CurrentDealer {
public:
    CurrentDealer(Dealer* dealer, MoveSums* sums) : m_previous(t_currentDealer), m_previousSums(t_currentMoveSums)
    {
        t_currentDealer = dealer;
        t_currentMoveSums = sums;
    }
    ~CurrentDealer()
    {
        t_currentDealer = m_previous;
        t_currentMoveSums = m_previousSums;
    }
    CurrentDealer(const CurrentDealer&) = delete;
    CurrentDealer& operator=(const CurrentDealer&) = delete;

private:
    Dealer* m_previous;
    MoveSums* m_previousSums;
};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Same kind and the same bits (so -0.0 and 0.0 differ); only for values without a heap payload.
bool sameScalar(const Value& current, const Value& value)
{
    if (current.kind() != value.kind() || value.isHeap())
        return false;
    switch (value.kind()) {
    case engine::ValueKind::Boolean: return current.rawBoolean() == value.rawBoolean();
    case engine::ValueKind::Real: {
        const double a = current.rawReal();
        const double b = value.rawReal();
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    case engine::ValueKind::Empty:
    case engine::ValueKind::Null: return true;
    default: return current.rawInteger() == value.rawInteger();
    }
}

// Byte equality; the texts compared per candle are short, where a loop beats the library call.
bool sameText(const std::string& stored, std::string_view text)
{
    if (stored.size() != text.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (stored[i] != text[i])
            return false;
    return true;
}

Error readBackError(std::string_view name, const std::exception& error)
{
    return makeError("script.read-back", error.what(), std::string(name));
}

} // namespace

static_assert(ScriptTradingSystem::kVariableCount == VarCount && ScriptTradingSystem::kTextCount == kHostTextCount);

engine::GlobalScope& scriptScope()
{
    static std::once_flag once;
    engine::GlobalScope& scope = engine::GlobalScope::shared();
    std::call_once(once, [&scope] {
        registerScriptApi(scope, scriptCalls());
        for (const ScriptFunctionDef& def : scriptFunctions()) {
            if (engine::ReaderBinder binder = scriptReaderBinder(def.id))
                scope.setReaderBinder(def.name, binder);
        }
    });
    return scope;
}

std::span<const std::string_view> scriptVariableNames()
{
    return hostVariableNames();
}

ScriptTradingSystem::ScriptTradingSystem(engine::GlobalScope& scope) : m_instance(scope)
{
    m_instance.setInterruptCallback([this](engine::ScriptInstance& instance) {
        if (m_poll)
            m_poll();
        if (stopRequested())
            instance.requestInterrupt();
    });
    m_instance.setVariableRefresh([this] { refreshUnused(); });
}

ScriptTradingSystem::~ScriptTradingSystem() = default;

Dealer* ScriptTradingSystem::currentDealer()
{
    return t_currentDealer;
}

MoveSums* ScriptTradingSystem::currentMoveSums()
{
    return t_currentMoveSums;
}

void ScriptTradingSystem::setLines(std::vector<std::string> lines)
{
    m_instance.setLines(std::move(lines));
}

void ScriptTradingSystem::clear()
{
    m_instance.clear();
    m_compileError.reset();
    m_bound = false;
    m_texts = {};
    m_parameterHandles.clear();
    m_moveSums.clear();
    m_useBound = false;
    m_usedSlots.clear();
    m_unused = 0;
    m_stale = 0;
    m_compiledState = {};
}

bool ScriptTradingSystem::restart()
{
    if (!m_instance.restoreState(m_compiledState))
        return false;
    // As after the compile: no running sums, and the variables the script never names read as
    // they were written then.
    m_moveSums.clear();
    m_stale = 0;
    return true;
}

bool ScriptTradingSystem::compile(const ScriptVariables& variables, const LayersArray& layers)
{
    clear();
    if (m_instance.lines().size() < 2)
        m_instance.setText(kDefaultScriptText);
    writeVariables(variables, layers);
    if (m_instance.compile()) {
        m_compiledState = m_instance.saveState();
        return true;
    }
    const engine::Diagnostic error = m_instance.firstError();
    m_compileError = CompileError { error.position(), error.message };
    return false;
}

void ScriptTradingSystem::bindVariables()
{
    // Handles are created in table order, so the instance knows the names in that order too.
    for (std::size_t i = 0; i < VarCount; ++i)
        m_handles[i] = m_instance.variableHandle(hostVariableNames()[i]);
    m_bound = true;
}

void ScriptTradingSystem::writeText(std::size_t slot, std::string_view text)
{
    TextCache& cache = m_texts[slot];
    if (!cache.valid || !sameText(cache.text, text)) {
        cache.text.assign(text);
        cache.value = Value(text);
        cache.valid = true;
    } else if (m_instance.variable(m_handles[slot]).stringData() == cache.value.stringData()) {
        return; // the variable still holds the very string written last time
    }
    m_instance.setVariable(m_handles[slot], cache.value);
}

namespace {

// The value of a layer element as a real: the common kinds without a call, the rest by the script
// rules (which throw ScriptError for values that are no number).
double layerReal(const Value& value)
{
    if (value.isReal())
        return value.rawReal();
    if (value.isInteger())
        return static_cast<double>(value.rawInteger());
    return value.toReal();
}

bool isLayersShape(const Value& array, int rows)
{
    const engine::ArrayData* data = array.arrayData();
    if (data == nullptr || data->dimensions.size() != 2)
        return false;
    const engine::ArrayBounds& first = data->dimensions[0];
    const engine::ArrayBounds& second = data->dimensions[1];
    return first.low == 1 && first.high == rows && second.low == 1 && second.high == kLayersArrayColumns;
}

} // namespace

void ScriptTradingSystem::writeLayers(const LayersArray& layers)
{
    const engine::VariableHandle handle = m_handles[Layers];
    const int rows = layers.layers();
    const Value& current = m_instance.variable(handle);
    if (isLayersShape(current, rows)) {
        // The usual case: only the rates changed since the read-back. Compare first, so a candle
        // that changes nothing writes nothing and never copies the array.
        std::span<const Value> items = current.elements();
        bool same = true;
        for (int layer = 1; layer <= rows && same; ++layer) {
            const LayerRecord& row = layers.row(layer);
            for (std::size_t column = 0; column < row.size() && same; ++column) {
                const Value& item = items[static_cast<std::size_t>(layer - 1) * row.size() + column];
                same = item.isReal() && item.rawReal() == row[column];
            }
        }
        if (same)
            return;
    }
    Value array = current;
    // Drop the slot's reference, so the elements below are written in place, not copied.
    m_instance.setVariable(handle, Value());
    if (!isLayersShape(array, rows)) {
        const std::array<engine::ArrayBounds, 2> bounds { engine::ArrayBounds { 1, rows },
                                                          engine::ArrayBounds { 1, kLayersArrayColumns } };
        array = Value::array(bounds);
    }
    std::span<Value> items = array.mutableElements();
    std::size_t k = 0;
    for (int layer = 1; layer <= rows; ++layer)
        for (double value : layers.row(layer))
            items[k++] = Value(value);
    m_instance.setVariable(handle, std::move(array));
}

void ScriptTradingSystem::writeSlot(std::size_t slot, const ScriptVariables& v,
                                    std::span<const std::string_view, kHostTextCount> texts, const LayersArray& layers)
{
    const HostVariableDef& variable = hostVariables()[slot];
    if (variable.text >= 0) {
        writeText(slot, texts[static_cast<std::size_t>(variable.text)]);
        return;
    }
    if (slot == Layers) {
        writeLayers(layers);
        return;
    }
    // Most values are the same as on the previous candle, and the variable still holds them unless
    // the script assigned it: a comparison is cheaper than the write.
    Value value = variable.value(v);
    if (!sameScalar(m_instance.variable(m_handles[slot]), value))
        m_instance.setVariable(m_handles[slot], std::move(value));
}

void ScriptTradingSystem::bindUse()
{
    // Before the first compilation (and after a failed one) every variable counts as used.
    m_usedSlots.clear();
    m_unused = 0;
    for (std::size_t slot = 0; slot < VarCount; ++slot) {
        bool used = m_instance.usesVariable(m_handles[slot]);
        // An external parameter named like a host variable writes that variable's slot.
        for (const auto& parameter : m_parameterHandles)
            used = used || parameter.second == m_handles[slot];
        if (used)
            m_usedSlots.push_back(static_cast<unsigned char>(slot));
        else
            m_unused |= std::uint64_t { 1 } << slot;
    }
    m_useBound = m_instance.isCompiled();
}

void ScriptTradingSystem::refreshUnused()
{
    // The variables the script never names, written with the values of the last publication, so
    // that whatever reads the instance by name (the editor's evaluation, the debug views) sees
    // them as if they had been written before every run.
    std::array<std::string_view, kHostTextCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = m_pendingTexts[i];
    for (std::size_t slot = 0; slot < VarCount; ++slot)
        if ((m_stale >> slot) & 1U)
            writeSlot(slot, m_pending, texts, m_pendingLayers);
    m_stale = 0;
}

void ScriptTradingSystem::writeVariables(const ScriptVariables& v, const LayersArray& layers)
{
    if (!m_bound)
        bindVariables();
    if (!m_useBound || !m_instance.isCompiled())
        bindUse();
    const std::array<std::string_view, kHostTextCount> texts = hostTexts(v);
    for (unsigned char slot : m_usedSlots)
        writeSlot(slot, v, texts, layers);
    if (m_unused != 0) {
        // Kept for a later read by name; the texts as copies, since the views do not outlive this call.
        m_pending = v;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!sameText(m_pendingTexts[i], texts[i]))
                m_pendingTexts[i].assign(texts[i]);
        if ((m_unused >> Layers) & 1U)
            m_pendingLayers = layers;
        m_stale = m_unused;
        m_instance.markVariablesStale();
    }
    // External parameters last: a parameter named like a variable above overrides it for the run.
    if (m_parameterHandles.size() > v.parameters.size())
        m_parameterHandles.resize(v.parameters.size());
    for (std::size_t i = 0; i < v.parameters.size(); ++i) {
        const ExternalParameter& parameter = v.parameters[i];
        if (parameter.name.empty())
            continue;
        if (i >= m_parameterHandles.size())
            m_parameterHandles.emplace_back();
        auto& [name, handle] = m_parameterHandles[i];
        if (!handle.valid() || !sameText(name, parameter.name)) {
            name.assign(parameter.name);
            handle = m_instance.variableHandle(parameter.name);
            m_useBound = false; // a new name may collide with a host variable
        }
        const Value value(parameter.value);
        if (!sameScalar(m_instance.variable(handle), value))
            m_instance.setVariable(handle, value);
    }
    if (!m_useBound && m_instance.isCompiled()) {
        bindUse();
        m_stale &= m_unused;
    }
}

Result<void> ScriptTradingSystem::run(Dealer& dealer)
{
    if (stopRequested())
        return makeError("script.runtime", std::string(engine::kInterruptedMessage));
    CurrentDealer current(&dealer, &m_moveSums);
    const engine::RunResult result = m_instance.run();
    if (result.ok())
        return {};
    return makeError("script.runtime", result.message, result.line > 0 ? result.position() : std::string());
}

engine::VariableHandle ScriptTradingSystem::handleOf(std::string_view name)
{
    if (!m_bound)
        bindVariables();
    for (std::size_t i = 0; i < VarCount; ++i) {
        if (equalsIgnoringAsciiCase(hostVariableNames()[i], name)) {
            m_stale &= ~(std::uint64_t { 1 } << i); // the value written now supersedes the pending one
            return m_handles[i];
        }
    }
    return m_instance.variableHandle(name);
}

void ScriptTradingSystem::updateVariable(std::string_view name, double value)
{
    const engine::VariableHandle handle = handleOf(name);
    m_instance.setVariable(handle, Value(value));
}

void ScriptTradingSystem::updateVariable(std::string_view name, bool value)
{
    const engine::VariableHandle handle = handleOf(name);
    m_instance.setVariable(handle, Value(value));
}

bool ScriptTradingSystem::unused(std::size_t slot) const
{
    return ((m_unused >> slot) & 1U) != 0;
}

Result<bool> ScriptTradingSystem::readTerminate()
{
    if (!m_bound || unused(Terminate))
        return false;
    try {
        return m_instance.variable(m_handles[Terminate]).toBoolean();
    } catch (const engine::ScriptError& error) {
        return readBackError("Terminate", error);
    }
}

Result<void> ScriptTradingSystem::readLayers(LayersArray& layers)
{
    // A script that never names Layers leaves the array as it was written.
    if (!m_bound || unused(Layers))
        return {};
    const Value& array = m_instance.variable(m_handles[Layers]);
    if (!array.isArray() || array.dimensionCount() != 2)
        return makeError("script.read-back", "Layers: a two-dimensional array was expected", "Layers");
    try {
        if (isLayersShape(array, layers.layers())) {
            std::span<const Value> items = array.elements();
            std::size_t k = 0;
            for (int layer = 1; layer <= layers.layers(); ++layer)
                for (double& value : layers.row(layer))
                    value = layerReal(items[k++]);
            return {};
        }
        // An array of another shape (the script assigned its own): every element both have in common.
        const engine::ArrayBounds rows = array.bounds(0);
        const engine::ArrayBounds columns = array.bounds(1);
        for (int layer = 1; layer <= layers.layers(); ++layer) {
            for (int attribute = 1; attribute <= kLayersArrayColumns; ++attribute) {
                if (layer < rows.low || layer > rows.high || attribute < columns.low || attribute > columns.high)
                    continue;
                layers.setValue(layer, attribute, layerReal(array.element({ layer, attribute })));
            }
        }
    } catch (const engine::ScriptError& error) {
        return readBackError("Layers", error);
    }
    return {};
}

Result<double> ScriptTradingSystem::readCandleColor()
{
    if (!m_bound || unused(CandleColor))
        return -1.0;
    try {
        return m_instance.variable(m_handles[CandleColor]).toReal();
    } catch (const engine::ScriptError& error) {
        return readBackError("CandleColor", error);
    }
}

Result<std::int64_t> ScriptTradingSystem::readSetLot()
{
    if (!m_bound || unused(SetLot))
        return static_cast<std::int64_t>(0);
    try {
        return m_instance.variable(m_handles[SetLot]).toInt64();
    } catch (const engine::ScriptError& error) {
        return readBackError("SetLot", error);
    }
}

engine::EvaluationResult ScriptTradingSystem::evaluate(std::string_view expression, Dealer* dealer)
{
    CurrentDealer current(dealer, &m_moveSums);
    return m_instance.evaluate(expression);
}

namespace {

// The workbench's Layers array (all zeros) with as many layers as the largest LayersCount of the
// open charts, the chart itself counting even when it is not listed.
void resetLayers(const Chart& chart, DeskState& desk, std::span<const Chart* const> openCharts)
{
    int layers = std::clamp(chart.layersCount, 0, kMaxLayers);
    for (const Chart* other : openCharts)
        if (other != nullptr)
            layers = std::max(layers, std::clamp(other->layersCount, 0, kMaxLayers));
    desk.layers.reset(layers);
}

} // namespace

ScriptTradingSystem& scriptSystemOf(Chart& chart)
{
    if (auto* system = dynamic_cast<ScriptTradingSystem*>(chart.trading.system.get()))
        return *system;
    auto created = std::make_unique<ScriptTradingSystem>();
    ScriptTradingSystem& result = *created;
    chart.trading.system = std::move(created);
    return result;
}

bool restartTradingSystem(ScriptTradingSystem& system, const Chart& chart, DeskState& desk,
                          std::span<const Chart* const> openCharts)
{
    resetLayers(chart, desk, openCharts);
    return system.restart();
}

const CompileError* compileTradingSystem(ScriptTradingSystem& system, const Chart& chart, DeskState& desk,
                                         std::span<const Chart* const> openCharts)
{
    resetLayers(chart, desk, openCharts);

    // The values only need to be plausible: they are written again before every run.
    ScriptVariables variables;
    std::vector<ExternalParameter> parameters;
    publishVariables(variables, parameters, chart, desk,
                     PublishInputs { chart.minCandle(), std::clamp(chart.layersCount, 0, kMaxLayers) });
    system.compile(variables, desk.layers);
    return system.compileError();
}

} // namespace kestrelon::core
