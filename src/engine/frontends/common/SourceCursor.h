#pragma once
// The lexers' view of the source text: the character under the cursor, a few characters of
// look-ahead, and the 1-based line and column of the cursor for token positions.
//
// Two ways of counting lines: LineFeed counts every '\n' as a line break (a '\r' is an ordinary
// character one column wide), CrLf counts "\r\n", a lone '\r' and a lone '\n' each as one line
// break ('\r' takes no column). Which one a syntax uses is part of its line:column messages.

#include "engine/ast/Ast.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrelon::engine::common {

enum class LineBreaks : std::uint8_t { LineFeed, CrLf };

class SourceCursor {
public:
    explicit SourceCursor(std::u32string_view source, LineBreaks breaks = LineBreaks::LineFeed)
        : m_source(source), m_breaks(breaks)
    {
    }

    // The character `ahead` places after the cursor, U'\0' past the end.
    char32_t peek(std::size_t ahead = 0) const
    {
        return m_index + ahead < m_source.size() ? m_source[m_index + ahead] : U'\0';
    }
    bool atEnd() const { return m_index >= m_source.size(); }
    // Whether the text at the cursor starts with `text`.
    bool lookingAt(std::u32string_view text) const { return m_source.substr(m_index).starts_with(text); }
    ast::SourcePos pos() const { return { m_line, m_column }; }
    std::size_t index() const { return m_index; }
    std::u32string_view source() const { return m_source; }

    // Moves past one character (never called at the end).
    void advance()
    {
        const char32_t c = m_source[m_index];
        ++m_index;
        if (m_breaks == LineBreaks::LineFeed) {
            if (c == U'\n') {
                ++m_line;
                m_column = 1;
            } else {
                ++m_column;
            }
        } else if (c == U'\n' || (c == U'\r' && peek() != U'\n')) {
            ++m_line;
            m_column = 1;
        } else if (c != U'\r') {
            ++m_column;
        }
    }
    void advance(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            advance();
    }
    // Moves past `c` when it is under the cursor.
    bool take(char32_t c)
    {
        if (atEnd() || peek() != c)
            return false;
        advance();
        return true;
    }

private:
    std::u32string_view m_source;
    LineBreaks m_breaks;
    std::size_t m_index = 0;
    int m_line = 1;
    int m_column = 1;
};

} // namespace kestrelon::engine::common
