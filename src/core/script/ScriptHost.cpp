#include "core/script/ScriptHost.h"

#include "core/common/StopRequest.h"
#include "core/history/Chart.h"
#include "core/script/ScriptCalls.h"
#include "core/trading/Dealer.h"
#include "core/trading/DeskState.h"

#include <algorithm>
#include <cstring>

#include <mutex>

namespace kestrelon::core {

using engine::Value;

namespace {

// The host variables in the order AddVariablesToScript writes them.
enum Var : std::size_t {
    Terminate, SingleCourse, StartAccount, LotParam, MinLot, MaxLot, Currency, Period, MinCandle, Cnt,
    PrevState, PrevItems, PrevProfit, OpenLot, OpenDate, CarryDate, OpenTime, CarryTime, OpenRate,
    CarryRate, TodayProfit, PosProfit, Num, Account, Removal, Payment, PipsProfit, USDProfit,
    PercProfit, PipsMIDD, USDMIDD, PercMIDD, PF, DPF, FV, SetLot, Layers, LayersCount, CandleColor,
    VarCount
};

constexpr std::array<std::string_view, VarCount> kHostVariables { "Terminate", "SingleCourse", "StartAccount",
    "LotParam", "MinLot", "MaxLot", "Currency_", "Period", "MinCandle", "Cnt", "PrevState", "PrevItems",
    "PrevProfit", "OpenLot", "OpenDate", "CarryDate", "OpenTime", "CarryTime", "OpenRate", "CarryRate",
    "TodayProfit", "PosProfit", "Num", "Account", "Removal", "Payment", "PipsProfit", "USDProfit", "PercProfit",
    "PipsMIDD", "USDMIDD", "PercMIDD", "PF", "DPF", "FV", "SetLot", "Layers", "LayersCount", "CandleColor" };

thread_local Dealer* t_currentDealer = nullptr;

// Makes dealer the current chart's for the lifetime of the guard.
class CurrentDealer {
public:
    explicit CurrentDealer(Dealer* dealer) : m_previous(t_currentDealer) { t_currentDealer = dealer; }
    ~CurrentDealer() { t_currentDealer = m_previous; }
    CurrentDealer(const CurrentDealer&) = delete;
    CurrentDealer& operator=(const CurrentDealer&) = delete;

private:
    Dealer* m_previous;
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

bool sameText(const std::string& stored, std::string_view text)
{
    return stored.size() == text.size() && (text.empty() || std::memcmp(stored.data(), text.data(), text.size()) == 0);
}

Error readBackError(std::string_view name, const std::exception& error)
{
    return makeError("script.read-back", error.what(), std::string(name));
}

} // namespace

engine::GlobalScope& scriptScope()
{
    static std::once_flag once;
    engine::GlobalScope& scope = engine::GlobalScope::shared();
    std::call_once(once, [&scope] { registerScriptApi(scope, [](ScriptFunction function, engine::CallContext& call) {
        return dispatchScriptCall(function, call);
    }); });
    return scope;
}

std::string compileErrorText(const CompileError& error)
{
    return "Ошибка компиляции в " + error.position + " - " + error.message;
}

std::span<const std::string_view> scriptVariableNames() { return kHostVariables; }

ScriptTradingSystem::ScriptTradingSystem(engine::GlobalScope& scope) : m_instance(scope)
{
    m_instance.setInterruptCallback([this](engine::ScriptInstance& instance) {
        if (m_poll)
            m_poll();
        if (stopRequested())
            instance.requestInterrupt();
    });
}

ScriptTradingSystem::~ScriptTradingSystem() = default;

Dealer* ScriptTradingSystem::currentDealer() { return t_currentDealer; }

void ScriptTradingSystem::setLines(std::vector<std::string> lines) { m_instance.setLines(std::move(lines)); }

void ScriptTradingSystem::clear()
{
    m_instance.clear();
    m_compileError.reset();
    m_bound = false;
    m_texts = {};
    m_parameterHandles.clear();
}

bool ScriptTradingSystem::compile(const ScriptVariables& variables, const LayersArray& layers)
{
    clear();
    if (m_instance.lines().size() < 2)
        m_instance.setText(kDefaultScript);
    writeVariables(variables, layers);
    if (m_instance.compile())
        return true;
    const engine::Diagnostic error = m_instance.firstError();
    m_compileError = CompileError { error.position(), error.message };
    return false;
}

void ScriptTradingSystem::bindVariables()
{
    // Handles are created in table order, so the instance knows the names in that order too.
    for (std::size_t i = 0; i < VarCount; ++i)
        m_handles[i] = m_instance.variableHandle(kHostVariables[i]);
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

void ScriptTradingSystem::writeVariables(const ScriptVariables& v, const LayersArray& layers)
{
    if (!m_bound)
        bindVariables();
    // Most values are the same as on the previous candle, and the variable still holds them unless
    // the script assigned it: a comparison is cheaper than the write.
    auto set = [this](std::size_t slot, Value value) {
        if (!sameScalar(m_instance.variable(m_handles[slot]), value))
            m_instance.setVariable(m_handles[slot], std::move(value));
    };
    set(Terminate, Value(false));
    set(SingleCourse, Value(v.singleCourse));
    set(StartAccount, Value(v.startAccount));
    writeText(LotParam, v.lotParam);
    set(MinLot, Value(static_cast<int>(v.minLot)));
    set(MaxLot, Value(static_cast<int>(v.maxLot)));
    writeText(Currency, v.currency);
    writeText(Period, v.period);
    set(MinCandle, Value(static_cast<int>(v.minCandle)));
    set(Cnt, Value(static_cast<int>(v.cnt)));
    writeText(PrevState, v.prevState);
    set(PrevItems, Value(v.prevItems));
    set(PrevProfit, Value(v.prevProfit));
    set(OpenLot, Value(v.openLot));
    if (v.openLot != 0) {
        set(OpenDate, Value(v.openDate));
        set(CarryDate, Value(v.carryDate));
        set(OpenTime, Value(v.openTime));
        set(CarryTime, Value(v.carryTime));
        set(OpenRate, Value(v.openRate));
        set(CarryRate, Value(v.carryRate));
        set(TodayProfit, Value(v.todayProfit));
        set(PosProfit, Value(v.posProfit));
    } else {
        // No position: small integers (value kind byte), as the program has always written them.
        for (std::size_t slot = OpenDate; slot <= PosProfit; ++slot)
            set(slot, Value::byte(0));
    }
    set(Num, Value(static_cast<int>(v.num)));
    set(Account, Value(v.account));
    set(Removal, Value(v.removal));
    set(Payment, Value(v.payment));
    set(PipsProfit, Value(v.pipsProfit));
    set(USDProfit, Value(v.usdProfit));
    set(PercProfit, Value(v.percProfit));
    set(PipsMIDD, Value(v.pipsMIDD));
    set(USDMIDD, Value(v.usdMIDD));
    set(PercMIDD, Value(v.percMIDD));
    set(PF, Value(v.pf));
    set(DPF, Value(v.dpf));
    set(FV, Value(v.fv));
    set(SetLot, Value(static_cast<std::int64_t>(0)));
    writeLayers(layers);
    set(LayersCount, Value(static_cast<int>(v.layersCount)));
    set(CandleColor, Value::shortInt(-1));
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
        if (!handle.valid() || name != parameter.name) {
            name.assign(parameter.name);
            handle = m_instance.variableHandle(parameter.name);
        }
        const Value value(parameter.value);
        if (!sameScalar(m_instance.variable(handle), value))
            m_instance.setVariable(handle, value);
    }
}

Result<void> ScriptTradingSystem::run(Dealer& dealer)
{
    if (stopRequested())
        return makeError("script.runtime", std::string(engine::kInterruptedMessage));
    CurrentDealer current(&dealer);
    const engine::RunResult result = m_instance.run();
    if (result.ok())
        return {};
    return makeError("script.runtime", result.message, result.line > 0 ? result.position() : std::string());
}

engine::VariableHandle ScriptTradingSystem::handleOf(std::string_view name)
{
    if (!m_bound)
        bindVariables();
    for (std::size_t i = 0; i < VarCount; ++i)
        if (equalsIgnoringAsciiCase(kHostVariables[i], name))
            return m_handles[i];
    return m_instance.variableHandle(name);
}

void ScriptTradingSystem::updateVariable(std::string_view name, double value)
{
    m_instance.setVariable(handleOf(name), Value(value));
}

void ScriptTradingSystem::updateVariable(std::string_view name, bool value)
{
    m_instance.setVariable(handleOf(name), Value(value));
}

Result<bool> ScriptTradingSystem::readTerminate()
{
    if (!m_bound)
        return false;
    try {
        return m_instance.variable(m_handles[Terminate]).toBoolean();
    } catch (const engine::ScriptError& error) {
        return readBackError("Terminate", error);
    }
}

Result<void> ScriptTradingSystem::readLayers(LayersArray& layers)
{
    if (!m_bound)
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
    if (!m_bound)
        return -1.0;
    try {
        return m_instance.variable(m_handles[CandleColor]).toReal();
    } catch (const engine::ScriptError& error) {
        return readBackError("CandleColor", error);
    }
}

Result<std::int64_t> ScriptTradingSystem::readSetLot()
{
    if (!m_bound)
        return static_cast<std::int64_t>(0);
    try {
        return m_instance.variable(m_handles[SetLot]).toInt64();
    } catch (const engine::ScriptError& error) {
        return readBackError("SetLot", error);
    }
}

engine::EvaluationResult ScriptTradingSystem::evaluate(std::string_view expression, Dealer* dealer)
{
    CurrentDealer current(dealer);
    return m_instance.evaluate(expression);
}

const CompileError* compileTradingSystem(ScriptTradingSystem& system, const Chart& chart, DeskState& desk,
                                         std::span<const Chart* const> openCharts)
{
    int layers = std::clamp(chart.layersCount, 0, kMaxLayers);
    for (const Chart* other : openCharts)
        if (other != nullptr)
            layers = std::max(layers, std::clamp(other->layersCount, 0, kMaxLayers));
    desk.layers.reset(layers);

    // The values only need to be plausible: they are written again before every run.
    const TradingState& trading = chart.trading;
    ScriptVariables variables;
    variables.singleCourse = desk.singleCourse;
    variables.startAccount = startDepositValue(desk);
    variables.lotParam = desk.lotParam;
    variables.minLot = static_cast<std::int32_t>(std::clamp<std::int64_t>(desk.conditions.minLot, 0, INT32_MAX));
    variables.maxLot = static_cast<std::int32_t>(std::clamp<std::int64_t>(desk.conditions.maxLot, 0, INT32_MAX));
    variables.currency = chart.currency;
    variables.period = chart.period;
    variables.minCandle = chart.minCandle();
    variables.cnt = chart.cnt();
    variables.openLot = trading.position.openLot;
    variables.num = chart.num;
    variables.account = trading.account.account;
    variables.removal = trading.account.removal;
    variables.payment = trading.account.payment;
    variables.layersCount = std::clamp(chart.layersCount, 0, kMaxLayers);
    std::vector<ExternalParameter> parameters;
    const std::size_t count = std::min(trading.parameterNames.size(), trading.parameterValues.size());
    for (std::size_t i = 0; i < count; ++i)
        parameters.push_back(ExternalParameter { trading.parameterNames[i], trading.parameterValues[i] });
    variables.parameters = parameters;
    system.compile(variables, desk.layers);
    return system.compileError();
}

} // namespace kestrelon::core
