#include "core/script/ScriptCalls.h"

#include "core/common/Rounding.h"
#include "core/dealer/Dealer.h"
#include "core/history/CandleParams.h"
#include "core/history/Chart.h"
#include "core/history/PeriodConversion.h"
#include "core/script/ScriptHost.h"
#include "core/script/ScriptIndicators.h"

#include <string>
#include <utility>

namespace kestrelon::core {

using engine::CallContext;
using engine::Value;

namespace {

// The engine has converted each argument to its declared type already: integer parameters hold
// Integer (or Int64 beyond 32 bits), real ones Real. These take the common case without a call and
// leave every other value to the context's readers and their error messages.
std::int32_t intArg(CallContext& call, std::size_t index)
{
    const Value& value = call.arg(index);
    if (value.kind() == engine::ValueKind::Integer)
        return static_cast<std::int32_t>(value.rawInteger());
    return call.int32Arg(index);
}

double realArg(CallContext& call, std::size_t index)
{
    const Value& value = call.arg(index);
    if (value.isReal())
        return value.rawReal();
    return call.realArg(index);
}

Dealer& dealerFor(CallContext& call)
{
    Dealer* dealer = ScriptTradingSystem::currentDealer();
    if (dealer == nullptr)
        call.fail(std::string(call.function().name) + ": no chart is open");
    return *dealer;
}

CandleSeriesView seriesOf(Dealer& dealer)
{
    const Chart& chart = dealer.chart();
    return CandleSeriesView { std::span<const TCandleRec>(chart.candles()), chart.num };
}

Value orderValue(const OrderValue& value)
{
    if (const auto* whole = std::get_if<std::int32_t>(&value))
        return Value(static_cast<int>(*whole));
    if (const auto* real = std::get_if<double>(&value))
        return Value(*real);
    return Value(std::get<std::string>(value));
}

Value getCandleParam(CallContext& call)
{
    CandleParamArgs args;
    args.param = intArg(call, 0);
    args.candlesCnt = intArg(call, 1);
    args.candle = intArg(call, 2);
    args.param0 = realArg(call, 3);
    args.range = intArg(call, 4);
    args.absent = realArg(call, 5);
    args.small = intArg(call, 6);
    args.average = intArg(call, 7);
    args.candlesN = intArg(call, 8);
    args.mode = intArg(call, 9);
    args.clampToCurrent = true; // a script never sees a candle after the current one
    return Value(candleParam(dealerFor(call).chart(), args));
}

Value setOrder(CallContext& call)
{
    Dealer& dealer = dealerFor(call);
    const Result<OrderResult> placed = dealer.orders().setOrder(call.realArg(0), call.int64Arg(1), call.int32Arg(2),
                                                                call.textArg(3), call.int32Arg(4));
    if (!placed)
        call.fail(placed.error().message);
    return Value(accepted(*placed));
}

Value getPeriodCandle(CallContext& call)
{
    Dealer& dealer = dealerFor(call);
    const Chart& chart = dealer.chart();
    // Limited to the current candle: a script never sees later candles.
    const int num1 = call.int32Arg(0);
    const std::string target = call.textArg(1);
    const int field = call.int32Arg(2);
    return Value(periodCandle(chart, num1, target, chart.num, field).value);
}

// The one switch over the 22 functions; inlined into each function's own handler with its slot
// constant, so there the switch folds away.
[[gnu::always_inline]] inline Value runScriptCall(ScriptFunction function, CallContext& call)
{
    switch (function) {
    case ScriptFunction::SimpleRoundTo: return Value(simpleRoundTo(call.realArg(0), call.int32Arg(1)));
    case ScriptFunction::Sign: return Value::shortInt(scriptSign(call.realArg(0)));
    case ScriptFunction::AddItems: return Value(dealerFor(call).addItems(call.realArg(0), call.realArg(1)));
    case ScriptFunction::USDIsBased: return Value(dealerFor(call).usdIsBased(call.textArg(0)));
    case ScriptFunction::Profit:
        return Value(dealerFor(call).profit(call.realArg(0), call.realArg(1), call.int64Arg(2), call.textArg(3)));
    case ScriptFunction::Get: return getCandleParam(call);
    case ScriptFunction::SetOrder: return setOrder(call);
    case ScriptFunction::GetOrder:
        return orderValue(dealerFor(call).orders().getOrder(call.int32Arg(0), call.int32Arg(1)));
    case ScriptFunction::DeleteOrders: return Value(dealerFor(call).orders().deleteOrders(call.int32Arg(0)));
    case ScriptFunction::ItemsBetween:
        return Value(static_cast<int>(
            dealerFor(call).orders().itemsBetween(call.realArg(0), call.realArg(1), call.booleanArg(2))));
    case ScriptFunction::AddToLog: dealerFor(call).addToLog(call.textArg(0)); return Value();
    case ScriptFunction::LotValid: return Value(dealerFor(call).lotValid(call.int64Arg(0)));
    case ScriptFunction::TrimLot: return Value(dealerFor(call).trimLot(call.int64Arg(0)));
    case ScriptFunction::Spread:
        return Value(dealerFor(call).spread(call.realArg(0), call.booleanArg(1), call.booleanArg(2)));
    case ScriptFunction::GetPeriodCandle: return getPeriodCandle(call);
    case ScriptFunction::ChangeAccount: dealerFor(call).changeAccount(call.realArg(0)); return Value();
    case ScriptFunction::GetMarginRate:
        return Value(dealerFor(call).getMarginRate(call.realArg(0), call.realArg(1), call.int64Arg(2)));
    case ScriptFunction::SingleCourse_ON: dealerFor(call).singleCourseOn(call.textArg(0)); return Value();
    case ScriptFunction::CrossMA: {
        Dealer& dealer = dealerFor(call);
        return Value(static_cast<int>(crossMA(seriesOf(dealer), dealer.pair(), intArg(call, 0), intArg(call, 1),
                                              intArg(call, 2), intArg(call, 3), intArg(call, 4))));
    }
    case ScriptFunction::Move: {
        const CandleSeriesView series = seriesOf(dealerFor(call));
        if (MoveSums* sums = ScriptTradingSystem::currentMoveSums())
            return Value(sums->average(series, intArg(call, 0), intArg(call, 1), intArg(call, 2)));
        return Value(moveAverage(series, intArg(call, 0), intArg(call, 1), intArg(call, 2)));
    }
    case ScriptFunction::PriceChannel:
        return Value(priceChannel(seriesOf(dealerFor(call)), intArg(call, 0), intArg(call, 1), intArg(call, 2)));
    case ScriptFunction::Fibo: return Value(fiboLevel(realArg(call, 0), realArg(call, 1), realArg(call, 2)));
    }
    return Value();
}

// The dealer of the running script for a reader, failing as dealerFor does.
Dealer& readerDealer(ScriptFunction function)
{
    Dealer* dealer = ScriptTradingSystem::currentDealer();
    if (dealer == nullptr)
        throw engine::ScriptError(std::string(scriptFunction(function).name) + ": no chart is open");
    return *dealer;
}

// The plain fields by parameter code (_Date .. _Volume).
constexpr double TCandleRec::*kPlainFields[]
    = { nullptr,           &TCandleRec::date, &TCandleRec::time,  &TCandleRec::open,
        &TCandleRec::high, &TCandleRec::low,  &TCandleRec::close, &TCandleRec::volume };

// Get of a plain field of one candle with constant arguments, as getCandleParam computes it with
// CandlesCnt 1: the candle (0 = the current one, later ones clamped to it, then to the last
// candle), -255 when there is none. The operand holds the constant candle (low 32 bits) and the
// parameter code (above).
double readCandleField(const void*, std::int64_t operand)
{
    const Chart& chart = readerDealer(ScriptFunction::Get).chart();
    const auto fixed = static_cast<std::int32_t>(static_cast<std::uint32_t>(operand & 0xFFFFFFFF));
    int candle = fixed == 0 || fixed > chart.num ? chart.num : fixed;
    if (candle > chart.cnt())
        candle = chart.cnt();
    if (candle <= 0)
        return kNothingComputed;
    const auto param = static_cast<std::size_t>(operand >> 32);
    const double value = chart.candle(candle).*kPlainFields[param];
    return param == kParamVolume ? 0.0 + value : value; // as the range's sum (a -0 volume gives 0)
}

// A reader for Get(plain field, 1, constant candle, ...): the other arguments do not change a
// plain field's value, and being whole numbers and reals already none can fail.
std::optional<engine::HostReader> bindGetReader(std::span<const Value> args)
{
    constexpr std::size_t kArgumentCount = 10;
    if (args.size() != kArgumentCount)
        return std::nullopt;
    for (std::size_t i = 0; i < kArgumentCount; ++i) {
        const bool real = i == 3 || i == 5; // Param0, Absent1
        if (real ? !args[i].isReal() : args[i].kind() != engine::ValueKind::Integer)
            return std::nullopt;
    }
    const std::int64_t param = args[0].rawInteger();
    if (param < kParamDate || param > kParamVolume || args[1].rawInteger() != 1)
        return std::nullopt;
    const std::int64_t candle = args[2].rawInteger();
    return engine::HostReader { &readCandleField, nullptr,
                                (param << 32) | static_cast<std::int64_t>(static_cast<std::uint32_t>(candle)) };
}

// Three whole arguments of 21 bits each (-2^20 .. 2^20 - 1) in one operand, for the readers of
// Move(Candles, Param, Candle) and PriceChannel(Candles, Param, Candle); larger ones are left to
// the general call.
constexpr int kPackedBits = 21;
constexpr std::int64_t kPackedBias = std::int64_t { 1 } << (kPackedBits - 1);

std::optional<std::int64_t> packThree(std::span<const Value> args)
{
    if (args.size() != 3)
        return std::nullopt;
    std::int64_t packed = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (args[i].kind() != engine::ValueKind::Integer)
            return std::nullopt;
        const std::int64_t value = args[i].rawInteger();
        if (value < -kPackedBias || value >= kPackedBias)
            return std::nullopt;
        packed |= (value + kPackedBias) << (kPackedBits * static_cast<int>(i));
    }
    return packed;
}

int unpacked(std::int64_t operand, int i)
{
    const std::int64_t mask = (std::int64_t { 1 } << kPackedBits) - 1;
    return static_cast<int>(((operand >> (kPackedBits * i)) & mask) - kPackedBias);
}

double readMove(const void*, std::int64_t operand)
{
    const CandleSeriesView series = seriesOf(readerDealer(ScriptFunction::Move));
    if (MoveSums* sums = ScriptTradingSystem::currentMoveSums())
        return sums->average(series, unpacked(operand, 0), unpacked(operand, 1), unpacked(operand, 2));
    return moveAverage(series, unpacked(operand, 0), unpacked(operand, 1), unpacked(operand, 2));
}

double readPriceChannel(const void*, std::int64_t operand)
{
    const CandleSeriesView series = seriesOf(readerDealer(ScriptFunction::PriceChannel));
    return priceChannel(series, unpacked(operand, 0), unpacked(operand, 1), unpacked(operand, 2));
}

template <double (*Read)(const void*, std::int64_t)>
std::optional<engine::HostReader> bindWindowReader(std::span<const Value> args)
{
    const std::optional<std::int64_t> packed = packThree(args);
    if (!packed)
        return std::nullopt;
    return engine::HostReader { Read, nullptr, *packed };
}

// One plain function per script function, so the engine calls each without a name or a switch.
template <ScriptFunction F>
Value callScriptFunction(void*, CallContext& call)
{
    return runScriptCall(F, call);
}

template <std::size_t... I>
constexpr ScriptCallTable makeCallTable(std::index_sequence<I...>)
{
    return { &callScriptFunction<static_cast<ScriptFunction>(I)>... };
}

} // namespace

const ScriptCallTable& scriptCalls()
{
    static constexpr ScriptCallTable kCalls = makeCallTable(std::make_index_sequence<kScriptFunctionCount>());
    return kCalls;
}

engine::ReaderBinder scriptReaderBinder(ScriptFunction function)
{
    switch (function) {
    case ScriptFunction::Get: return &bindGetReader;
    case ScriptFunction::Move: return &bindWindowReader<&readMove>;
    case ScriptFunction::PriceChannel: return &bindWindowReader<&readPriceChannel>;
    default: return nullptr;
    }
}

Value dispatchScriptCall(ScriptFunction function, CallContext& call)
{
    return runScriptCall(function, call);
}

std::optional<Value> dispatchScriptCall(std::string_view upperName, CallContext& call)
{
    const std::optional<ScriptFunction> function = scriptFunctionFromUpperName(upperName);
    if (!function)
        return std::nullopt;
    return dispatchScriptCall(*function, call);
}

} // namespace kestrelon::core
