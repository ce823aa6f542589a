#pragma once
// The candle parameter operation (the script function Get): one parameter of a candle or of a run
// of consecutive candles taken together as one candle.
//
// Parameter codes (the script constants): 1 _Date, 2 _Time, 3 _Open, 4 _High, 5 _Low, 6 _Close,
// 7 _Volume, 8 _Code, 9 _Type, 10 _Body, 11 _ShadowUp, 12 _ShadowDown, 13 _Signal, 16 _Level.
// The result -255 means that nothing could be computed (no candles, or fewer than N candles up to
// the range's last candle for the coded parameters 8..13).
//
// The reference sizes that turn a body or shadow into a percentage are measured over the N candles
// ending at the range's last candle, in one of three modes; see CodeMode.
//
// Also here: the checks of the profile's run range fields MinCandle, LastCandle, LoadCandles and of
// the coding fields, as the profile dialog applies them when a field changes or is left.

#include <string>
#include <string_view>

namespace kestrelon::core {

class Chart;

inline constexpr double kNothingComputed = -255;

enum CandleParamCode : int {
    kParamDate = 1,
    kParamTime = 2,
    kParamOpen = 3,
    kParamHigh = 4,
    kParamLow = 5,
    kParamClose = 6,
    kParamVolume = 7,
    kParamCode = 8,
    kParamType = 9,
    kParamBody = 10,
    kParamShadowUp = 11,
    kParamShadowDown = 12,
    kParamSignal = 13,
    kParamLevel = 16,
};

// The arguments of Get with the script's defaults. -1 in absent ... mode takes the chart's coding
// setting. Scripts pass clampToCurrent = true (a script never sees a candle after Num); the period
// candle, the execution step and the chart drawing pass false.
struct CandleParamArgs {
    int param = kParamClose;
    int candlesCnt = 1; // candles taken together, ending at candle
    int candle = 0;     // last candle of the range; 0 = the current candle Num
    double param0 = 0;  // _Signal: column (rounded up); _Level: the price level
    int range = 5;      // _Level: half-width of the band in points
    double absent = -1;
    int small = -1;
    int average = -1;
    int candlesN = -1;
    int mode = -1;
    bool clampToCurrent = false;
};

double candleParam(const Chart& chart, const CandleParamArgs& args);

// DecodeCandle: the _Type (9), _Body (10), _ShadowUp (11) or _ShadowDown (12) value of a code;
// 0 for any other part.
int decodeCandle(int code, int part);

// The coding thresholds after -1 arguments were replaced by the chart's settings.
struct ResolvedCoding {
    double absent = 0;
    int small = 0;
    int average = 0;
    int candles = 1;
    int mode = 2;
};
ResolvedCoding resolveCoding(const Chart& chart, const CandleParamArgs& args);

// Candle code of (open, high, low, close) with the reference sizes body and shadow (percent units).
int candleCode(double open, double high, double low, double close, double bodyReference, double shadowReference,
               const ResolvedCoding& coding);

// Field checks. text is what the field should show afterwards; select tells that the field's text
// was replaced by a default and is to be selected.
struct FieldCheck {
    std::string text;
    bool replaced = false;
    bool select = false;
};

// MinCandle: empty, not a whole number or <= 0 -> "1" (selected); above cnt (when the chart has
// candles) -> cnt.
FieldCheck checkMinCandle(std::string_view text, int cnt);
// LastCandle and LoadCandles: empty, not a whole number or negative -> "0" (selected).
FieldCheck checkLastCandle(std::string_view text);
FieldCheck checkLoadCandles(std::string_view text);
// Leaving Code_Absent, Code_Small or Code_Average empty sets "0"; leaving Code_Candles with a text
// that sorts before "1" (empty or starting with "0") sets "1".
std::string leaveCodePercent(std::string_view text);
std::string leaveCodeCandles(std::string_view text);

} // namespace kestrelon::core
