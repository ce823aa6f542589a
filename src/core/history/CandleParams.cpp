/*
 * Answers requests for a parameter of one candle or of several taken as one: plain fields, the
 * position against a price level, or the coded shape and its signal. candleParam settles the
 * candle and count first, then takes the coded path only when needed: resolve the thresholds,
 * measure reference sizes over the preceding N candles, build the code and decode or look it up.
 * Reference sizes are a hundredth of the typical size, so dividing by them yields percent. The
 * functions at the end check texts typed into the settings fields.
 */
#include "core/history/CandleParams.h"

#include "core/common/NumberFormat.h"
#include "core/common/Rounding.h"
#include "core/history/Chart.h"
#include "core/history/Periods.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrelon::core {

namespace {

// Floor for a reference size, so that candleCode never divides by zero when the N candles are all
// flat.
constexpr double kMinimalReference = 0.0000001;

struct RangeValues {
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
};

// Merges first..last into one candle: open of the first, close of the last, extremes of all,
// volumes summed. Needs 1 <= first <= last. High and low start from a real candle, since starting
// the low at 0 would keep it at 0.
RangeValues rangeValues(const Chart& chart, int first, int last)
{
    RangeValues values;
    values.open = chart.candle(first).open;
    values.high = chart.candle(first).high;
    values.low = chart.candle(first).low;
    values.close = chart.candle(last).close;
    for (int i = first; i <= last; ++i) {
        const TCandleRec& candle = chart.candle(i);
        values.high = std::max(values.high, candle.high);
        values.low = std::min(values.low, candle.low);
        values.volume += candle.volume;
    }
    return values;
}

// A coding field as a whole number. The fields take digits only, so a text too long for a whole
// number is a very large one: it saturates (N above every candle count, a threshold above every
// size) rather than falling back to another value.
int textToInteger(const std::string& text, int fallback)
{
    const auto value = parseInteger(text);
    if (!value) {
        const std::string_view digits = trimmed(text);
        const bool allDigits
            = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        // "99999999999999999999" gives the largest int; an empty text or one with other characters
        // gives the fallback.
        return allDigits ? std::numeric_limits<int>::max() : fallback;
    }
    return static_cast<int>(
        std::clamp<std::int64_t>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// B and S of the N candles ending at last (N >= 1 and last >= N are checked by the caller).
void referenceSizes(const Chart& chart, int last, int n, int mode, double& body, double& shadow)
{
    body = 0;
    shadow = 0;
    if (n >= 1) {
        const int first = last - n + 1;
        double bodies = 0, shadows = 0, ranges = 0, largestBody = 0, largestShadow = 0;
        for (int i = first; i <= last; ++i) {
            const TCandleRec& c = chart.candle(i);
            const double b = std::fabs(c.close - c.open);
            // Shadows are measured from the body's ends: a rising candle has its close on top, any
            // other its open.
            const double up = c.close > c.open ? c.high - c.close : c.high - c.open;
            const double down = c.close > c.open ? c.open - c.low : c.close - c.low;
            bodies += b;
            shadows += up + down;
            ranges += c.high - c.low;
            largestBody = std::max(largestBody, b);
            largestShadow = std::max({ largestShadow, std::fabs(up), std::fabs(down) });
        }
        switch (mode) {
        case static_cast<int>(CodeMode::ElementsAverage):
            // With an average body of 0.0020 the reference is 0.00002, and a body of 0.0030 then
            // measures 150 percent.
            body = bodies / n / 100;
            // Each candle contributes two shadows, hence 2n.
            shadow = shadows / (2.0 * n) / 100;
            break;
        case static_cast<int>(CodeMode::ElementsMaximum):
            body = largestBody / 100;
            shadow = largestShadow / 100;
            break;
        case static_cast<int>(CodeMode::CandlesAverage): body = shadow = ranges / n / 100; break;
        default: break;
        }
    }
    // The body is settled first because a zero shadow reference borrows it. An unknown mode leaves
    // both at zero and so ends with the floor for both.
    if (body == 0)
        body = kMinimalReference;
    if (shadow == 0)
        shadow = body;
}

int levelPosition(const Chart& chart, double level, int range, double high, double low)
{
    const double point = isYenPair(chart.currency) ? 0.01 : 0.0001;
    const double top = level + point * range;
    const double bottom = level - point * range;
    int position = 0;
    if (low > top)
        position = 2;
    if (high < bottom)
        position = -2;
    if (bottom <= low && low <= top && high > top)
        position = 1;
    if (bottom <= high && high <= top && low < bottom)
        position = -1;
    if (low > bottom && high < top)
        position = 0;
    // Has to come after the edge tests: a bar with its low exactly on bottom and its high above
    // top was given 1 there and becomes 0 here.
    if (low <= bottom && high >= top)
        position = 0;
    return position;
}

} // namespace

namespace {

// The chart's coding fields as numbers, parsed again only when a text changes (scripts ask for
// coded parameters on every candle, the settings change rarely). One per thread: the optimiser
// runs charts on several threads.
struct ParsedCodingFields {
    std::string absentText, smallText, averageText, candlesText;
    double absent = 0;
    int small = 0, average = 0, candles = 1;
    bool valid = false;
};

// The reference returned is to this thread's single cache entry; a later call with other texts
// overwrites it, so copy what you need at once.
const ParsedCodingFields& parsedCoding(const CandleCoding& coding)
{
    thread_local ParsedCodingFields parsed;
    // valid forces the first parse even when all four texts are empty and so equal the fresh
    // cache. A new text field must join this comparison, or its changes would go unnoticed.
    if (!parsed.valid || parsed.absentText != coding.absent || parsed.smallText != coding.small
        || parsed.averageText != coding.average || parsed.candlesText != coding.candles) {
        parsed.absentText = coding.absent;
        parsed.smallText = coding.small;
        parsed.averageText = coding.average;
        parsed.candlesText = coding.candles;
        parsed.absent = parseReal(coding.absent).value_or(0.0);
        parsed.small = textToInteger(coding.small, 0);
        parsed.average = textToInteger(coding.average, 0);
        parsed.candles = textToInteger(coding.candles, 1);
        parsed.valid = true;
    }
    return parsed;
}

} // namespace

// An argument of -1 means "use the chart's own setting", field by field, so a script can override
// one threshold and keep the rest.
ResolvedCoding resolveCoding(const Chart& chart, const CandleParamArgs& args)
{
    const ParsedCodingFields& fields = parsedCoding(chart.coding);
    ResolvedCoding coding;
    coding.absent = args.absent == -1 ? fields.absent : args.absent;
    coding.small = args.small == -1 ? fields.small : args.small;
    coding.average = args.average == -1 ? fields.average : args.average;
    coding.candles = args.candlesN == -1 ? fields.candles : args.candlesN;
    coding.mode = args.mode == -1 ? chart.coding.mode : args.mode;
    return coding;
}

// Example with thresholds 20, 50, 80 and references 0.00005 and 0.00002: open 1.3000, high 1.3040,
// low 1.2990, close 1.3030 gives a body of 60 percent (64 + 32), an upper shadow of 50 (4) and a
// lower one of 50 (2), code 102. Both references must be non-zero.
int candleCode(double open, double high, double low, double close, double bodyReference, double shadowReference,
               const ResolvedCoding& coding)
{
    int code = 0;
    // Rounded before comparing, so 20.4 percent still counts as 20 and is absent at a threshold of
    // 20.
    const double b = std::round(std::fabs(close - open) / bodyReference);
    // A rising candle whose body is absent is coded as black, which keeps a white absent body from
    // ever being produced.
    const bool white = close > open && b > coding.absent;
    if (white)
        code = 64;
    const double up = white ? high - close : high - open;
    const double down = white ? open - low : close - low;
    if (b <= coding.absent)
        code += 48;
    else if (b <= coding.small)
        code += white ? 16 : 32;
    else if (b <= coding.average)
        code += white ? 32 : 16;
    else
        code += white ? 48 : 0;
    const double u = std::round(up / shadowReference);
    if (u <= coding.absent)
        code += 0;
    else if (u <= coding.small)
        code += 4;
    else if (u <= coding.average)
        code += 8;
    else
        code += 12;
    // Lower shadow bits count down, so a large one adds nothing and needs no last branch.
    const double d = std::round(down / shadowReference);
    if (d <= coding.absent)
        code += 3;
    else if (d <= coding.small)
        code += 2;
    else if (d <= coding.average)
        code += 1;
    return code;
}

// An unknown part gives 0, the same value as black or absent.
int decodeCandle(int code, int part)
{
    const CandleShape shape = decodeCandleShape(code);
    switch (part) {
    case kParamType: return shape.type;
    case kParamBody: return shape.body;
    case kParamShadowUp: return shape.shadowUp;
    case kParamShadowDown: return shape.shadowDown;
    default: return 0;
    }
}

double candleParam(const Chart& chart, const CandleParamArgs& args)
{
    // Zero means the current candle. With num 50 and 200 candles, a request for 500 becomes 50
    // when clampToCurrent is set and 200 when it is not.
    int candle = args.candle;
    if (candle == 0)
        candle = chart.num;
    else if (args.clampToCurrent && candle > chart.num)
        candle = chart.num;
    if (candle > chart.cnt())
        candle = chart.cnt();

    // Cuts the range at candle 1: candle 3 with count 5 uses candles 1 to 3. A negative candle
    // number or an empty history makes the count zero or less and ends below.
    int count = args.candlesCnt;
    if (count > candle)
        count = candle;
    if (count <= 0)
        return kNothingComputed;
    // The plain fields of one candle, the commonest request, without the range loop.
    if (count == 1 && args.param >= kParamDate && args.param <= kParamVolume) {
        const TCandleRec& rec = chart.candle(candle);
        switch (args.param) {
        case kParamDate: return rec.date;
        case kParamTime: return rec.time;
        case kParamOpen: return rec.open;
        case kParamHigh: return rec.high;
        case kParamLow: return rec.low;
        case kParamClose: return rec.close;
        default: return 0.0 + rec.volume; // as the range's sum (a -0 volume gives 0)
        }
    }
    const bool coded = args.param >= kParamCode && args.param != kParamLevel;
    // The coding thresholds matter to the coded parameters only.
    const ResolvedCoding coding = coded ? resolveCoding(chart, args) : ResolvedCoding {};
    // The reference needs N candles up to this one: with N = 20, candle 19 has no code and candle
    // 20 is the first that does. This also keeps referenceSizes from reading before candle 1.
    if (coded && candle < coding.candles)
        return kNothingComputed;

    // Candle 10 with count 3 covers 8 to 10. Date and time are those of the last candle, while the
    // open is the first one's.
    const RangeValues range = rangeValues(chart, candle - count + 1, candle);
    switch (args.param) {
    case kParamDate: return chart.candle(candle).date;
    case kParamTime: return chart.candle(candle).time;
    case kParamOpen: return range.open;
    case kParamHigh: return range.high;
    case kParamLow: return range.low;
    case kParamClose: return range.close;
    case kParamVolume: return range.volume;
    case kParamLevel: return levelPosition(chart, args.param0, args.range, range.high, range.low);
    default: break;
    }
    if (!coded)
        return 0; // codes below 1: the original computed the code and returned 0
    double body = 0, shadow = 0;
    // The N reference candles end at the requested candle and include it. A merged range is thus
    // measured against the sizes of single candles.
    referenceSizes(chart, candle, coding.candles, coding.mode, body, shadow);
    const int code = candleCode(range.open, range.high, range.low, range.close, body, shadow, coding);
    switch (args.param) {
    case kParamCode: return code;
    case kParamType:
    case kParamBody:
    case kParamShadowUp:
    case kParamShadowDown: return decodeCandle(code, args.param);
    case kParamSignal: {
        // Columns 0 and 1 hold values; any other column, however large, gives 0.
        const std::int64_t column = roundUp(args.param0);
        return column == 0 || column == 1 ? chart.signals.signalOf(code, static_cast<int>(column)) : 0;
    }
    default: return 0;
    }
}

namespace {

// Accepts zero and above with the text unchanged; anything else becomes "0".
FieldCheck nonNegativeOrZero(std::string_view text)
{
    const auto value = parseInteger(text);
    if (!value || *value < 0)
        return FieldCheck { "0", true, true };
    return FieldCheck { std::string(text), false, false };
}

} // namespace

FieldCheck checkMinCandle(std::string_view text, int cnt)
{
    const auto value = parseInteger(text);
    if (!value || *value <= 0)
        return FieldCheck { "1", true, true };
    // With 500 candles "800" becomes "500". The upper limit is skipped while no history is loaded
    // (cnt 0). The last flag stays false here, unlike for a text that is no positive number.
    if (cnt > 0 && *value > cnt)
        return FieldCheck { intToStr(cnt), true, false };
    return FieldCheck { std::string(text), false, false };
}

FieldCheck checkLastCandle(std::string_view text)
{
    return nonNegativeOrZero(text);
}

FieldCheck checkLoadCandles(std::string_view text)
{
    return nonNegativeOrZero(text);
}

// Only an empty field is replaced; other texts pass unchecked, and parsedCoding falls back to 0
// for one that is no number.
std::string leaveCodePercent(std::string_view text)
{
    return text.empty() ? std::string("0") : std::string(text);
}

std::string leaveCodeCandles(std::string_view text)
{
    // Compares as text, not as a number: "", "0", "05" and "-5" sort before "1" and become "1",
    // while "10" stays.
    return text < std::string_view("1") ? std::string("1") : std::string(text);
}

} // namespace kestrelon::core
