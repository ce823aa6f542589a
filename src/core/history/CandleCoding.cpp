/*
 * Converts between a packed candle code and its four shape parts, and looks up the signal values
 * belonging to a shape. The map's constructor fixes the row order; text is then read into the
 * cells and written out purely by position, so that order is part of the stored format. A lookup
 * decodes the code first and searches for the row with the same parts.
 */
#include "core/history/CandleCoding.h"

#include "core/common/NumberFormat.h"

namespace kestrelon::core {

const std::string_view kDefaultSignals
    = "0/0; 1/-1; 2/-2; 3/-3; 1/-1; 0/0; 1/-1; 2/-2; 2/-2; 1/-1; 0/0; 1/-1; 3/-3; 2/-2; 1/-1; 0/0; "
      "-1/-1; -1/-1; 1/-2; 2/-3; -1/-1; -1/-1; 1/-1; 2/-2; 1/-2; 1/-1; 0/0; 1/-1; 2/-3; 2/-2; 1/-1; "
      "0/0; -2/-2; -2/-2; -1/-2; 2/-3; -2/-2; -2/-2; 1/-2; 2/-2; -1/-2; 1/-2; -1/-1; 1/-1; 2/-3; "
      "2/-2; 1/-1; 0/0; -3/-3; -2/-3; -1/-3; 2/-3; -2/-3; -3/-3; -2/-3; -1/-3; -1/-3; -2/-3; -2/-2; "
      "-1/-2; 2/-3; -1/-3; -1/-2; -1/-1; 1/1; 1/1; 2/-1; 3/-2; 1/1; 1/1; 1/-1; 2/-2; 2/-1; 1/-1; "
      "0/0; 1/-1; 3/-2; 2/-2; 1/-1; 0/0; 2/2; 2/2; 2/1; 3/-2; 2/2; 2/2; 2/-1; 2/-2; 2/1; 2/-1; 1/1; "
      "1/-1; 3/-2; 2/-2; 1/-1; 0/0; 3/3; 3/2; 3/1; 3/-2; 3/2; 3/3; 3/2; 3/1; 3/1; 3/2; 2/2; 2/1; "
      "3/-2; 3/1; 2/1; 1/1";

// Example: 102 = 64 + 32 + 4 + 2 is white, body 2, upper shadow 1, and lower shadow 3 - 2 = 1.
CandleShape decodeCandleShape(int code)
{
    CandleShape shape;
    shape.type = (code & 64) != 0 ? kCandleWhite : kCandleBlack;
    const int bodyBits = (code & 48) / 16;
    // Body bits run backwards for black candles: 48 gives bits 3 and body 0, while bits 0 give
    // body 3.
    shape.body = shape.type == kCandleWhite ? bodyBits : 3 - bodyBits;
    shape.shadowUp = (code & 12) / 4;
    shape.shadowDown = 3 - (code & 3);
    return shape;
}

// Exact inverse of decodeCandleShape for parts within their ranges; nothing is clamped, so a
// larger part would spill into neighbouring bits.
int encodeCandleShape(const CandleShape& shape)
{
    const int bodyBits = shape.type == kCandleWhite ? shape.body : 3 - shape.body;
    return (shape.type == kCandleWhite ? 64 : 0) + bodyBits * 16 + shape.shadowUp * 4 + (3 - shape.shadowDown);
}

SignalMap::SignalMap()
{
    std::size_t index = 0;
    for (int type = kCandleBlack; type <= kCandleWhite; ++type) {
        // White starts at body 1, which makes 64 + 48 rows and fills the array exactly. Changing
        // the loop order would attach stored signals to other shapes.
        for (int body = type == kCandleWhite ? 1 : 0; body <= 3; ++body) {
            for (int up = 0; up <= 3; ++up) {
                for (int down = 0; down <= 3; ++down)
                    m_rows[index++].shape = CandleShape { type, body, up, down };
            }
        }
    }
}

SignalMap SignalMap::withDefaults()
{
    SignalMap map;
    map.setFromText(kDefaultSignals);
    return map;
}

void SignalMap::setFromText(std::string_view text)
{
    std::size_t index = 0;
    while (!text.empty() && index < m_rows.size()) {
        const std::size_t slash = text.find('/');
        // A tail without a slash fills only the first cell; the second keeps its value.
        if (slash == std::string_view::npos) {
            m_rows[index].first = std::string(trimmed(text));
            break;
        }
        m_rows[index].first = std::string(trimmed(text.substr(0, slash)));
        text.remove_prefix(slash + 1);
        const std::size_t semicolon = text.find(';');
        if (semicolon == std::string_view::npos) {
            m_rows[index].second = std::string(trimmed(text));
            break;
        }
        m_rows[index].second = std::string(trimmed(text.substr(0, semicolon)));
        // Drops the semicolon and the one character after it, so the separator has to be two
        // characters long. The minimum covers a text that ends at the semicolon.
        text.remove_prefix(std::min(text.size(), semicolon + 2));
        ++index;
    }
}

std::string SignalMap::toText() const
{
    std::string text;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (i != 0)
            text += "; ";
        text += m_rows[i].first.empty() ? "0" : m_rows[i].first;
        text += '/';
        text += m_rows[i].second.empty() ? "0" : m_rows[i].second;
    }
    return text;
}

double SignalMap::signalOf(int code, int column) const
{
    const CandleShape shape = decodeCandleShape(code);
    for (const Row& row : m_rows) {
        if (row.shape.type != shape.type || row.shape.body != shape.body || row.shape.shadowUp != shape.shadowUp
            || row.shape.shadowDown != shape.shadowDown)
            continue;
        const std::string* cell = column == 0 ? &row.first : column == 1 ? &row.second : nullptr;
        if (!cell)
            return 0;
        return parseReal(*cell).value_or(0.0);
    }
    // Reached for codes 64 to 79, white with an absent body, which have no row in the constructed
    // map.
    return 0;
}

} // namespace kestrelon::core
