#pragma once
// The candle coding: the settings that turn one candle (or a run of candles taken as one) into a
// shape code 0..127, and the signal map that gives two signal values for each of the 112 shapes.
//
// Candle code, one byte: bit 6 (64) white; bits 4-5 the body class (white: 16 small, 32 average,
// 48 large; not white: 48 absent, 32 small, 16 average, 0 large); bits 2-3 the upper shadow class
// (0 absent ... 12 large); bits 0-1 the lower shadow counted downward (3 absent ... 0 large).
// A white candle never has an absent body, so there are 64 + 48 = 112 shapes.
//
// The settings are kept as the texts of their profile fields (the trading system stores them as
// typed); they are converted where they are used.

#include <array>
#include <string>
#include <string_view>

namespace kestrelon::core {

// Reference-size modes ("Режим кодировки:").
enum class CodeMode { ElementsAverage = 0, ElementsMaximum = 1, CandlesAverage = 2 };

// Size classes and candle types as the scripts see them (_Absent ... _Large, _Black, _White).
inline constexpr int kSizeAbsent = 0;
inline constexpr int kSizeSmall = 1;
inline constexpr int kSizeAverage = 2;
inline constexpr int kSizeLarge = 3;
inline constexpr int kCandleBlack = 0;
inline constexpr int kCandleWhite = 1;

struct CandleCoding {
    int mode = 2;               // Code_Mode: selected item index
    std::string candles = "20"; // Code_Candles: N
    std::string absent = "20";  // Code_Absent: percent up to which an element is absent
    std::string small = "50";   // Code_Small
    std::string average = "80"; // Code_Average (the form's initial value)
};

// The four parts of a shape.
struct CandleShape {
    int type = 0;       // kCandleBlack or kCandleWhite
    int body = 0;       // 0 absent ... 3 large, for both colours
    int shadowUp = 0;   // 0 ... 3
    int shadowDown = 0; // 0 ... 3
};

CandleShape decodeCandleShape(int code);
int encodeCandleShape(const CandleShape& shape);

inline constexpr int kSignalRows = 112;

// The trading system's default signal columns, one "first/second" pair per row joined by "; ".
extern const std::string_view kDefaultSignals;

// "Карта свечных сигналов": 112 rows in the fixed order (64 non-white shapes, then 48 white; within
// a colour by body class ascending, then upper shadow, then lower shadow varying fastest), each with
// two editable signal cells.
class SignalMap {
public:
    struct Row {
        CandleShape shape;
        std::string first = "0";
        std::string second = "0";
    };

    SignalMap();                     // every cell "0"
    static SignalMap withDefaults(); // kDefaultSignals

    const std::array<Row, kSignalRows>& rows() const { return m_rows; }
    Row& row(int index) { return m_rows[static_cast<std::size_t>(index)]; }

    // The Signals value: pairs split at "/" then at ";", each number trimmed, two characters
    // skipped after every semicolon. Rows beyond the text keep their cells; entries beyond 112
    // are ignored.
    void setFromText(std::string_view text);
    // Pairs in row order, "first/second" joined by "; "; an empty cell is written as "0".
    std::string toText() const;

    // Column 5 (column 0) or 6 (column 1) of the first row with the code's shape, as a number;
    // any other column, a cell that is not a number or no matching row give 0.
    double signalOf(int code, int column) const;

private:
    std::array<Row, kSignalRows> m_rows;
};

} // namespace kestrelon::core
