/*
 * Turns BasicScript source into tokens, one per call of next, with the cursor as the only state
 * between calls. Each call first runs skipBlanksAndComments, which also joins continued lines and
 * may itself produce the token, either an error or a line break. Otherwise the first character
 * picks the path: line break, number, word, string or symbol. Because comments and continuations
 * are handled first, the later steps never see a Rem, a lone continuation mark or a block comment
 * opener.
 */
#include "engine/frontends/basic/BasicLexer.h"

#include "engine/frontends/common/LiteralScanners.h"
#include "engine/vm/Conversions.h"
#include "engine/vm/Value.h"

#include <unordered_map>

namespace kestrelon::engine::basic {

namespace {

using common::isDigit;
using common::isHexDigit;
using common::isIdentChar;
using common::isIdentStart;

// Line breaks are left out on purpose of the token stream, since they become tokens; U+FEFF, the
// byte order mark, is skipped like a space.
bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0xFEFF || c == U'\f' || c == U'\v';
}
bool isLineBreak(char32_t c)
{
    return c == U'\n' || c == U'\r';
}

const std::unordered_map<std::string, Tok>& keywords()
{
    // Built once, on the first call, and shared by all lexers. The keys are all lower case.
    static const std::unordered_map<std::string, Tok> table = {
        { "addressof", Tok::KwAddressOf },
        { "and", Tok::KwAnd },
        { "as", Tok::KwAs },
        { "break", Tok::KwBreak },
        { "byref", Tok::KwByRef },
        { "byval", Tok::KwByVal },
        { "case", Tok::KwCase },
        { "catch", Tok::KwCatch },
        { "continue", Tok::KwContinue },
        { "delete", Tok::KwDelete },
        { "dim", Tok::KwDim },
        { "do", Tok::KwDo },
        { "else", Tok::KwElse },
        { "elseif", Tok::KwElseIf },
        { "end", Tok::KwEnd },
        { "endif", Tok::KwEndIf },
        { "exit", Tok::KwExit },
        { "finally", Tok::KwFinally },
        { "for", Tok::KwFor },
        { "function", Tok::KwFunction },
        { "if", Tok::KwIf },
        { "imports", Tok::KwImports },
        { "in", Tok::KwIn },
        { "is", Tok::KwIs },
        { "loop", Tok::KwLoop },
        { "mod", Tok::KwMod },
        { "new", Tok::KwNew },
        { "next", Tok::KwNext },
        { "not", Tok::KwNot },
        { "or", Tok::KwOr },
        { "return", Tok::KwReturn },
        { "select", Tok::KwSelect },
        { "set", Tok::KwSet },
        { "step", Tok::KwStep },
        { "sub", Tok::KwSub },
        { "then", Tok::KwThen },
        { "to", Tok::KwTo },
        { "try", Tok::KwTry },
        { "until", Tok::KwUntil },
        { "wend", Tok::KwWend },
        { "while", Tok::KwWhile },
        { "with", Tok::KwWith },
        { "xor", Tok::KwXor },
    };
    return table;
}

} // namespace

const char* tokenSpelling(Tok kind)
{
    // Shared spellings win over the Basic ones below; a kind found in neither gives "keyword".
    if (const char* spelling = common::sharedSpelling(kind))
        return spelling;
    switch (kind) {
    case Tok::EndOfLine: return "end of line";
    case Tok::Equal: return "=";
    case Tok::KwThen: return "THEN";
    case Tok::KwTo: return "TO";
    case Tok::KwWend: return "WEND";
    case Tok::KwNext: return "NEXT";
    case Tok::KwSelect: return "SELECT";
    case Tok::KwCase: return "CASE";
    case Tok::KwSub: return "SUB";
    case Tok::KwFunction: return "FUNCTION";
    case Tok::KwIf: return "IF";
    case Tok::KwWith: return "WITH";
    case Tok::KwTry: return "TRY";
    case Tok::KwEnd: return "END";
    case Tok::KwLoop: return "LOOP";
    default: break;
    }
    return "keyword";
}

// Stops in front of the line break, so a comment at the end of a statement still lets next report
// EndOfLine. A continuation has to consume the break itself.
void BasicLexer::skipToLineEnd()
{
    while (!m_cursor.atEnd() && !isLineBreak(m_cursor.peek()))
        m_cursor.advance();
}

// A continuation is a lone '_' followed by nothing but blanks, or a comment, up to the line end.
bool BasicLexer::atContinuation() const
{
    // A following identifier character means a name such as _x, not a continuation.
    if (m_cursor.peek() != U'_' || isIdentChar(m_cursor.peek(1)))
        return false;
    // Looks ahead by index and leaves the cursor alone, so a negative answer costs nothing and the
    // '_' can still be read as a word. End of text counts as a line end.
    std::u32string_view source = m_cursor.source();
    std::size_t i = m_cursor.index() + 1;
    while (i < source.size() && isBlank(source[i]))
        ++i;
    return i >= source.size() || isLineBreak(source[i]) || source[i] == U'\'';
}

bool BasicLexer::atRemComment() const
{
    const common::SourceCursor& in = m_cursor;
    // Setting bit 0x20 folds ASCII case: 'R' is 0x52 and becomes 0x72, 'r'. The fourth character
    // is checked so that Remark stays an identifier.
    return (in.peek() | 0x20) == U'r' && (in.peek(1) | 0x20) == U'e' && (in.peek(2) | 0x20) == U'm'
           && !isIdentChar(in.peek(3));
}

bool BasicLexer::skipBlanksAndComments(Token& token)
{
    common::SourceCursor& in = m_cursor;
    // Loops because blanks, comments and continuations can follow one another in any mix; a true
    // result means the cursor is at a token or at the end of the text.
    for (;;) {
        if (in.atEnd())
            return true;
        char32_t c = in.peek();
        if (isBlank(c)) {
            in.advance();
        } else if (c == U'\'' || atRemComment()) {
            skipToLineEnd();
        } else if (atContinuation()) {
            skipToLineEnd();
            if (!in.atEnd())
                in.advance(); // the line break (both characters of "\r\n")
            // Takes the second half of a CR LF pair if the cursor still stands on it; left there,
            // it would end the statement that the continuation is meant to extend.
            if (!in.atEnd() && in.peek() == U'\n' && in.index() > 0 && in.source()[in.index() - 1] == U'\r')
                in.advance();
        } else if (c == U'/' && in.peek(1) == U'\\') {
            ast::SourcePos start = in.pos();
            bool spansLines = false;
            // The same pair opens and closes the comment, so block comments cannot nest.
            if (!common::skipBlockComment(in, U"/\\", U"/\\", &spansLines)) {
                token = Token { Tok::Error, start, common::kUnterminatedComment, 0, 0.0 };
                return false;
            }
            // A comment within one line acts as a blank and the loop goes on. One covering three
            // lines yields a single EndOfLine, placed at the comment's start.
            if (spansLines) {
                token = Token { Tok::EndOfLine, start, {}, 0, 0.0 };
                return false;
            }
        } else {
            return true;
        }
    }
}

Token BasicLexer::next()
{
    Token token;
    if (!skipBlanksAndComments(token))
        return token;
    common::SourceCursor& in = m_cursor;
    // Taken after skipping, so the position is that of the token and not of the blanks before it.
    token.pos = in.pos();
    if (in.atEnd()) {
        token.kind = Tok::End;
        return token;
    }
    char32_t c = in.peek();
    if (isLineBreak(c)) {
        in.advance();
        // Keeps a CR LF pair from giving two EndOfLine tokens.
        if (c == U'\r')
            in.take(U'\n');
        token.kind = Tok::EndOfLine;
        return token;
    }
    if (isDigit(c))
        return number();
    if (isIdentStart(c))
        return common::wordToken<Tok, Token>(in, keywords(), false);
    // '#' opens a string too, because a character code may come first, as in #13"a".
    if (c == U'"' || c == U'#')
        return string();
    // The character is consumed before it is classified, so even an invalid one moves the cursor
    // on and repeated calls reach the end.
    in.advance();
    if (const auto kind = common::sharedPunctuation<Tok>(c, in)) {
        token.kind = *kind;
        return token;
    }
    // Prefers the longer symbol: "+=" becomes PlusAssign, while "+ =" gives Plus and then Equal.
    auto withAssign = [&](Tok ifAssign, Tok ifOne) {
        token.kind = in.take(U'=') ? ifAssign : ifOne;
        return token;
    };
    switch (c) {
    case U':': token.kind = Tok::Colon; return token;
    case U'=': token.kind = Tok::Equal; return token;
    case U'<':
        // "<>" is tried before "<=" and "<"; otherwise it would split into Less and Greater.
        if (in.take(U'>')) {
            token.kind = Tok::NotEqual;
            return token;
        }
        return withAssign(Tok::LessEqual, Tok::Less);
    case U'>': return withAssign(Tok::GreaterEqual, Tok::Greater);
    case U'+': return withAssign(Tok::PlusAssign, Tok::Plus);
    case U'-': return withAssign(Tok::MinusAssign, Tok::Minus);
    case U'*': return withAssign(Tok::StarAssign, Tok::Star);
    case U'/': return withAssign(Tok::SlashAssign, Tok::Slash);
    case U'\\': token.kind = Tok::Backslash; return token;
    case U'&': token.kind = Tok::Ampersand; return token;
    default: break;
    }
    token.kind = Tok::Error;
    token.text = common::invalidCharacterMessage(c);
    return token;
}

// number -> digits [ "." digits ] [ ("e" | "E") [ "+" | "-" ] digits ] | "0x" hexdigits
Token BasicLexer::number()
{
    common::SourceCursor& in = m_cursor;
    const ast::SourcePos pos = in.pos();
    // The prefix counts only with a hex digit behind it, so 0xFF is hexadecimal while 0xG goes to
    // the decimal scan.
    if (in.peek() == U'0' && (in.peek(1) == U'x' || in.peek(1) == U'X') && isHexDigit(in.peek(2))) {
        // Steps over the prefix so that the scan starts at the digits; pos still marks the leading
        // 0.
        in.advance(2);
        return common::numberToken<Tok, Token>(common::scanHexDigits(in), pos);
    }
    return common::numberToken<Tok, Token>(common::scanDecimal(in), pos);
}

// string -> { '"' { char | '""' } '"' | "#" digits | "#$" hexdigits }   (parts glued, no blanks)
Token BasicLexer::string()
{
    // The lambda reads one quoted part, where a doubled quote stands for one: "a""b" holds a"b.
    return common::scanGluedString<Tok, Token>(m_cursor, U'"', false, [this](std::u32string& value) {
        return common::scanDoubledQuoteString(m_cursor, U'"', value);
    });
}

} // namespace kestrelon::engine::basic
