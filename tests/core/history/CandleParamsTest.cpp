#include "core/history/CandleParams.h"

#include "ChartBuilder.h"
#include "core/history/Chart.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

class CandleParamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::setNumberedCandles(chart, 30);
        chart.num = 25;
    }
    double get(CandleParamArgs args) const { return candleParam(chart, args); }
    Chart chart;
};

TEST_F(CandleParamTest, NoArgumentsGiveTheCurrentClose)
{
    EXPECT_EQ(get({}), 25.25);
}

TEST_F(CandleParamTest, RangeEndingAtACandle)
{
    // Get(_High, 3, 10): highest high of candles 8..10; Get(_Open, 3, 10): open of candle 8.
    EXPECT_EQ(get({ .param = kParamHigh, .candlesCnt = 3, .candle = 10 }), 10.5);
    EXPECT_EQ(get({ .param = kParamOpen, .candlesCnt = 3, .candle = 10 }), 8);
    EXPECT_EQ(get({ .param = kParamLow, .candlesCnt = 3, .candle = 10 }), 7.5);
    EXPECT_EQ(get({ .param = kParamVolume, .candlesCnt = 3, .candle = 10 }), 8 + 9 + 10);
    EXPECT_EQ(get({ .param = kParamDate, .candlesCnt = 3, .candle = 10 }), chart.candle(10).date);
}

TEST_F(CandleParamTest, ScriptsNeverSeeACandleAfterTheCurrentOne)
{
    EXPECT_EQ(get({ .param = kParamClose, .candle = 30, .clampToCurrent = true }), 25.25);
    EXPECT_EQ(get({ .param = kParamClose, .candle = 30, .clampToCurrent = false }), 30.25);
    EXPECT_EQ(get({ .param = kParamClose, .candle = 99 }), 30.25); // beyond Cnt: the last candle
}

TEST_F(CandleParamTest, RangeIsCutAtTheFirstCandle)
{
    // Get(_Close, 50, 20) works over candles 1..20.
    EXPECT_EQ(get({ .param = kParamClose, .candlesCnt = 50, .candle = 20 }), 20.25);
    EXPECT_EQ(get({ .param = kParamVolume, .candlesCnt = 50, .candle = 20 }), 210); // 1 + ... + 20
    EXPECT_EQ(get({ .param = kParamOpen, .candlesCnt = 50, .candle = 20 }), 1);
}

TEST_F(CandleParamTest, NothingComputedWithoutEnoughCandles)
{
    EXPECT_EQ(get({ .param = kParamCode, .candle = 10 }), kNothingComputed); // N = 20 > 10
    EXPECT_EQ(get({ .param = kParamSignal, .candle = 19 }), kNothingComputed);
    EXPECT_NE(get({ .param = kParamCode, .candle = 20 }), kNothingComputed);
    EXPECT_EQ(get({ .param = kParamClose, .candle = 10 }), 10.25);
    EXPECT_NE(get({ .param = kParamLevel, .candle = 10 }), kNothingComputed);
    EXPECT_EQ(get({ .param = kParamClose, .candlesCnt = 0 }), kNothingComputed);
    EXPECT_EQ(get({ .param = kParamClose, .candle = -3 }), kNothingComputed);
    EXPECT_EQ(get({ .param = 14 }), 0); // not a parameter code
    Chart empty;
    EXPECT_EQ(candleParam(empty, {}), kNothingComputed);
}

TEST_F(CandleParamTest, SignalColumnTwoIsAlwaysZero)
{
    for (int candle = 20; candle <= 30; ++candle)
        EXPECT_EQ(get({ .param = kParamSignal, .candle = candle, .param0 = 2 }), 0);
}

// Candle 2 of a two-candle chart measured against the reference sizes of both candles (N = 2):
// candle 1: O 1, H 2.5, L 0.5, C 2 (body 1, shadows 0.5); candle 2: O 2, H 2.3, L 1.9, C 2.2.
struct ModeCase {
    const char* name;
    int mode;
    int code;
};

constexpr ModeCase kModes[] = {
    // B = 1.2 / 2 / 100 = 0.006, S = 1.2 / 4 / 100 = 0.003: body 33, shadows 33 -> white small,
    // small, small: 64 + 16 + 4 + 2.
    { "elements_average", 0, 86 },
    // B = 1 / 100, S = 0.5 / 100: body 20 = absent, not white; shadows from the open and the close
    // 0.3 / 0.005 = 60 -> average, average: 48 + 8 + 1.
    { "elements_maximum", 1, 57 },
    // B = S = (2 + 0.4) / 2 / 100 = 0.012: body 17 absent; shadows 25 -> small: 48 + 4 + 2.
    { "candles_average", 2, 54 },
    // B = S = 0 -> 0.0000001: everything large: 64 + 48 + 12 + 0.
    { "unknown_mode", 7, 124 },
};

class CandleCodeModeTest : public ::testing::TestWithParam<ModeCase> { };

TEST_P(CandleCodeModeTest, ReferenceSizes)
{
    Chart chart;
    testing::setCandles(chart, { { 2024, 3, 11, 0, 0, 1, 2.5, 0.5, 2, 0 }, { 2024, 3, 12, 0, 0, 2, 2.3, 1.9, 2.2, 0 } });
    chart.num = 2;
    CandleParamArgs args { .param = kParamCode, .candlesN = 2, .mode = GetParam().mode };
    EXPECT_EQ(candleParam(chart, args), GetParam().code);
    chart.coding.mode = GetParam().mode; // the same through the chart's settings
    chart.coding.candles = "2";
    EXPECT_EQ(candleParam(chart, { .param = kParamCode }), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(CandleParams, CandleCodeModeTest, ::testing::ValuesIn(kModes),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CandleCodeTest, LargeWhiteBody)
{
    // O 1.5000, C 1.5100, B 0.0001: b = 100 > 80: white large, 64 + 48, no shadows (+0, +3).
    const ResolvedCoding coding { 20, 50, 80, 20, 2 };
    EXPECT_EQ(candleCode(1.5, 1.51, 1.5, 1.51, 0.0001, 0.0001, coding), 115);
}

TEST(CandleCodeTest, DojiIsNeverWhite)
{
    const ResolvedCoding coding { 20, 50, 80, 20, 2 };
    const int code = candleCode(1.5, 1.52, 1.48, 1.5, 0.0001, 0.0001, coding);
    EXPECT_EQ(code & 48, 48);
    EXPECT_EQ(decodeCandle(code, kParamType), kCandleBlack);
    EXPECT_EQ(decodeCandle(code, kParamBody), kSizeAbsent);
}

struct DecodeCase {
    const char* name;
    int code;
    int type, body, up, down;
};

constexpr DecodeCase kDecodes[] = {
    { "black_absent_body_no_shadows", 51, 0, 0, 0, 0 },
    { "black_large_body_large_shadows", 12, 0, 3, 3, 3 },
    { "black_small_body", 32 + 4 + 2, 0, 1, 1, 1 },
    { "white_small_body", 64 + 16 + 8 + 1, 1, 1, 2, 2 },
    { "white_large_body_no_shadows", 64 + 48 + 3, 1, 3, 0, 0 },
};

class DecodeCandleTest : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(DecodeCandleTest, PartsOfTheCode)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(decodeCandle(c.code, kParamType), c.type);
    EXPECT_EQ(decodeCandle(c.code, kParamBody), c.body);
    EXPECT_EQ(decodeCandle(c.code, kParamShadowUp), c.up);
    EXPECT_EQ(decodeCandle(c.code, kParamShadowDown), c.down);
    EXPECT_EQ(decodeCandle(c.code, kParamClose), 0);
    EXPECT_EQ(encodeCandleShape(decodeCandleShape(c.code)), c.code);
}

INSTANTIATE_TEST_SUITE_P(CandleParams, DecodeCandleTest, ::testing::ValuesIn(kDecodes),
                         [](const auto& row) { return std::string(row.param.name); });

struct LevelCase {
    const char* name;
    const char* currency;
    double low, high;
    int expected;
};

// Level 1.5000, range 5 points: the band 1.4995 ... 1.5005 (1.45 ... 1.55 for USD/JPY).
constexpr LevelCase kLevels[] = {
    { "spans_the_band", "EUR/USD", 1.4990, 1.5010, 0 },
    { "inside", "EUR/USD", 1.4997, 1.5003, 0 },
    { "above", "EUR/USD", 1.5006, 1.5010, 2 },
    { "below", "EUR/USD", 1.4980, 1.4994, -2 },
    { "starts_in_reaches_above", "EUR/USD", 1.4999, 1.5010, 1 },
    { "starts_in_reaches_below", "EUR/USD", 1.4980, 1.5001, -1 },
    { "yen_point_is_wider", "USD/JPY", 1.4990, 1.5010, 0 },
    { "yen_above", "USD/JPY", 1.56, 1.60, 2 },
};

class LevelTest : public ::testing::TestWithParam<LevelCase> { };

TEST_P(LevelTest, PositionRelativeToTheBand)
{
    const LevelCase& c = GetParam();
    Chart chart;
    chart.currency = c.currency;
    testing::setCandles(chart, { { 2024, 3, 12, 0, 0, c.low, c.high, c.low, c.high, 0 } });
    chart.num = 1;
    EXPECT_EQ(candleParam(chart, { .param = kParamLevel, .param0 = 1.5, .range = 5 }), c.expected);
}

INSTANTIATE_TEST_SUITE_P(CandleParams, LevelTest, ::testing::ValuesIn(kLevels),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CandleParamTest, SignalTakesTheColumnRoundedUp)
{
    // Every numbered candle has the same shape; make both columns of its row distinct.
    const int code = static_cast<int>(get({ .param = kParamCode }));
    const CandleShape shape = decodeCandleShape(code);
    for (int i = 0; i < kSignalRows; ++i) {
        SignalMap::Row& row = chart.signals.row(i);
        if (row.shape.type == shape.type && row.shape.body == shape.body && row.shape.shadowUp == shape.shadowUp
            && row.shape.shadowDown == shape.shadowDown) {
            row.first = "7";
            row.second = "-4.5";
        }
    }
    EXPECT_EQ(get({ .param = kParamSignal, .param0 = 0 }), 7);
    EXPECT_EQ(get({ .param = kParamSignal, .param0 = 0.2 }), -4.5); // rounded up to column 1
    EXPECT_EQ(get({ .param = kParamSignal, .param0 = 1 }), -4.5);
    EXPECT_EQ(get({ .param = kParamSignal, .param0 = -1 }), 0);
    // A column far beyond 1 is still "any other column", not a column number cut to 32 bits.
    EXPECT_EQ(get({ .param = kParamSignal, .param0 = 4294967296.0 }), 0);
    EXPECT_EQ(get({ .param = kParamSignal, .param0 = 4294967297.0 }), 0);
}

// Coding settings typed beyond the range of a whole number keep their meaning: a candle count N
// that large leaves too few candles for any code, a threshold that large counts every element as
// absent; neither falls back to another number.
TEST_F(CandleParamTest, HugeCodingSettingsSaturate)
{
    chart.coding.candles = "99999999999";
    EXPECT_EQ(get({ .param = kParamCode }), kNothingComputed);
    chart.coding.candles = "99999999999999999999999";
    EXPECT_EQ(get({ .param = kParamCode }), kNothingComputed);
    chart.coding.candles = "20";
    // Small and Average beyond 32 bits: the upper shadow (25 % of the reference) counts as small.
    chart.coding.small = "99999999999";
    chart.coding.average = "99999999999";
    EXPECT_EQ(decodeCandle(static_cast<int>(get({ .param = kParamCode })), kParamShadowUp), kSizeSmall);
}

// The coding fields are parsed once and kept while their texts stay the same; two charts with
// different settings asked in turn each get their own.
TEST_F(CandleParamTest, EachChartCodesWithItsOwnSettings)
{
    Chart other;
    testing::setNumberedCandles(other, 30);
    other.num = 25;
    other.coding.candles = "26";
    for (int round = 0; round < 2; ++round) {
        EXPECT_NE(get({ .param = kParamCode }), kNothingComputed) << round;
        EXPECT_EQ(candleParam(other, { .param = kParamCode }), kNothingComputed) << round; // N = 26 > 25
    }
    chart.coding.candles = "26";
    EXPECT_EQ(get({ .param = kParamCode }), kNothingComputed);
}

TEST(SignalMapTest, RowOrder)
{
    const SignalMap map;
    const auto& rows = map.rows();
    EXPECT_EQ(rows[0].shape.type, kCandleBlack);
    EXPECT_EQ(rows[1].shape.shadowDown, 1); // the lower shadow varies fastest
    EXPECT_EQ(rows[4].shape.shadowUp, 1);
    EXPECT_EQ(rows[16].shape.body, 1);
    EXPECT_EQ(rows[63].shape.body, 3);
    EXPECT_EQ(rows[63].shape.shadowDown, 3);
    EXPECT_EQ(rows[64].shape.type, kCandleWhite);
    EXPECT_EQ(rows[64].shape.body, 1); // white starts at a small body
    EXPECT_EQ(rows[111].shape.body, 3);
    for (int i = 0; i < kSignalRows; ++i)
        EXPECT_EQ(decodeCandleShape(encodeCandleShape(rows[static_cast<std::size_t>(i)].shape)).body,
                  rows[static_cast<std::size_t>(i)].shape.body);
}

TEST(SignalMapTest, DefaultTextIsWrittenBackExactly)
{
    const SignalMap map = SignalMap::withDefaults();
    EXPECT_EQ(map.toText(), kDefaultSignals);
    EXPECT_EQ(map.rows()[1].first, "1");
    EXPECT_EQ(map.rows()[1].second, "-1");
    EXPECT_EQ(map.rows()[111].first, "1");
    // Row 1: black, no body, no upper shadow, small lower shadow: 48 + 0 + 2.
    EXPECT_EQ(map.signalOf(50, 0), 1);
    EXPECT_EQ(map.signalOf(50, 1), -1);
    EXPECT_EQ(map.signalOf(50, 2), 0);
}

TEST(SignalMapTest, ShortOrOddTexts)
{
    SignalMap map;
    map.setFromText("2/-2; x/ 3 ;  4/4");
    EXPECT_EQ(map.rows()[0].first, "2");
    EXPECT_EQ(map.signalOf(51, 0), 2); // row 0
    EXPECT_EQ(map.rows()[1].first, "x");
    EXPECT_EQ(map.signalOf(50, 0), 0); // a cell that is not a number
    EXPECT_EQ(map.rows()[1].second, "3");
    EXPECT_EQ(map.rows()[2].first, "4"); // two characters skipped, then trimmed
    EXPECT_EQ(map.rows()[3].first, "0"); // beyond the text
    map.row(5).first.clear();
    EXPECT_EQ(map.toText().substr(0, 29), "2/-2; x/3; 4/4; 0/0; 0/0; 0/0");
}

struct FieldCase {
    const char* name;
    const char* text;
    int cnt;
    const char* minCandle;
    bool minSelected;
    const char* lastCandle;
};

constexpr FieldCase kFields[] = {
    { "empty", "", 10, "1", true, "0" },          { "not_a_number", "abc", 10, "1", true, "0" },
    { "zero", "0", 10, "1", true, "0" },          { "negative", "-3", 10, "1", true, "0" },
    { "above_cnt", "50", 10, "10", false, "50" }, { "above_cnt_without_candles", "50", 0, "50", false, "50" },
    { "inside", "5", 10, "5", false, "5" },
};

class RunRangeFieldTest : public ::testing::TestWithParam<FieldCase> { };

TEST_P(RunRangeFieldTest, ReplacesInvalidTexts)
{
    const FieldCase& c = GetParam();
    const FieldCheck min = checkMinCandle(c.text, c.cnt);
    EXPECT_EQ(min.text, c.minCandle);
    EXPECT_EQ(min.select, c.minSelected);
    EXPECT_EQ(checkLastCandle(c.text).text, c.lastCandle);
    EXPECT_EQ(checkLoadCandles(c.text).text, c.lastCandle);
}

INSTANTIATE_TEST_SUITE_P(CandleParams, RunRangeFieldTest, ::testing::ValuesIn(kFields),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CodingFieldTest, LeavingAFieldSetsItsDefault)
{
    EXPECT_EQ(leaveCodePercent(""), "0");
    EXPECT_EQ(leaveCodePercent("35"), "35");
    EXPECT_EQ(leaveCodeCandles(""), "1");
    EXPECT_EQ(leaveCodeCandles("05"), "1"); // sorts before "1" as text
    EXPECT_EQ(leaveCodeCandles("1"), "1");
    EXPECT_EQ(leaveCodeCandles("20"), "20");
}

} // namespace
} // namespace kestrelon::core
