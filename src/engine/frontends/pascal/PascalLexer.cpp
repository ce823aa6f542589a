/*
 * Splits Pascal script text into tokens, one for each call of next(). A call skips blanks and
 * comments, then chooses by the first character between number, word, string and punctuation. All
 * of them advance the same m_cursor, so each call starts where the last one ended. Bad input comes
 * back as a token of kind Error with the message as its text.
 */
#include "engine/frontends/pascal/PascalLexer.h"

#include "engine/frontends/common/LiteralScanners.h"
#include "engine/vm/Conversions.h"
#include "engine/vm/Value.h"

#include <unordered_map>

namespace kestrelon::engine::pascal {

namespace {

using common::isDigit;
using common::isHexDigit;
using common::isIdentStart;

// The byte order mark (U+FEFF) counts as blank, so a text that begins with one needs no special
// treatment.
bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0xFEFF || c == U'\f';
}

// The keys are lower case. The table is built on first use and then shared by all lexers.
const std::unordered_map<std::string, Tok>& keywords()
{
    static const std::unordered_map<std::string, Tok> table = {
        { "and", Tok::KwAnd },
        { "array", Tok::KwArray },
        { "begin", Tok::KwBegin },
        { "break", Tok::KwBreak },
        { "case", Tok::KwCase },
        { "const", Tok::KwConst },
        { "continue", Tok::KwContinue },
        { "div", Tok::KwDiv },
        { "do", Tok::KwDo },
        { "downto", Tok::KwDownto },
        { "else", Tok::KwElse },
        { "end", Tok::KwEnd },
        { "except", Tok::KwExcept },
        { "exit", Tok::KwExit },
        { "finally", Tok::KwFinally },
        { "for", Tok::KwFor },
        { "function", Tok::KwFunction },
        { "goto", Tok::KwGoto },
        { "if", Tok::KwIf },
        { "in", Tok::KwIn },
        { "is", Tok::KwIs },
        { "label", Tok::KwLabel },
        { "mod", Tok::KwMod },
        { "not", Tok::KwNot },
        { "of", Tok::KwOf },
        { "or", Tok::KwOr },
        { "procedure", Tok::KwProcedure },
        { "program", Tok::KwProgram },
        { "repeat", Tok::KwRepeat },
        { "shl", Tok::KwShl },
        { "shr", Tok::KwShr },
        { "then", Tok::KwThen },
        { "to", Tok::KwTo },
        { "try", Tok::KwTry },
        { "until", Tok::KwUntil },
        { "uses", Tok::KwUses },
        { "var", Tok::KwVar },
        { "while", Tok::KwWhile },
        { "with", Tok::KwWith },
        { "xor", Tok::KwXor },
    };
    return table;
}

} // namespace

// Gives the text for a token kind, trying the spellings shared between the front ends first.
// Keywords without an entry come out as the bare word "keyword".
const char* tokenSpelling(Tok kind)
{
    if (const char* spelling = common::sharedSpelling(kind))
        return spelling;
    switch (kind) {
    case Tok::Semicolon: return ";";
    case Tok::Assign: return ":=";
    case Tok::Equal: return "=";
    case Tok::NotEqual: return "<>";
    case Tok::Less: return "<";
    case Tok::LessEqual: return "<=";
    case Tok::Greater: return ">";
    case Tok::GreaterEqual: return ">=";
    case Tok::Plus: return "+";
    case Tok::Minus: return "-";
    case Tok::Star: return "*";
    case Tok::Slash: return "/";
    case Tok::At: return "@";
    case Tok::KwBegin: return "BEGIN";
    case Tok::KwEnd: return "END";
    case Tok::KwOf: return "OF";
    case Tok::KwThen: return "THEN";
    case Tok::KwUntil: return "UNTIL";
    case Tok::KwDo: return "DO";
    default: break;
    }
    return "keyword";
}

Token PascalLexer::next()
{
    common::SourceCursor& in = m_cursor;
    ast::SourcePos commentStart;
    // Comments have to go first, or `(*` would be read as a parenthesis and a star. An
    // unterminated one is reported at its opening, not at the end of the text.
    if (!common::skipBlanksAndComments(in, isBlank, { { U"{", U"}" }, { U"(*", U"*)" } }, commentStart))
        return Token { Tok::Error, commentStart, common::kUnterminatedComment, 0, 0.0 };
    Token token;
    token.pos = in.pos();
    if (in.atEnd()) {
        token.kind = Tok::End;
        return token;
    }
    char32_t c = in.peek();
    // `$` starts a number only if a hex digit follows: `$1F` is one token, while a `$` before a
    // blank falls through to the checks below.
    if (isDigit(c) || (c == U'$' && isHexDigit(in.peek(1))))
        return number();
    if (isIdentStart(c))
        return common::wordToken<Tok, Token>(in, keywords(), false);
    if (c == U'\'' || c == U'#')
        return string();
    // From here on the cursor is past c, so each take() below tests the second character of a
    // two-character operator.
    in.advance();
    if (const auto kind = common::sharedPunctuation<Tok>(c, in)) {
        token.kind = *kind;
        return token;
    }
    switch (c) {
    case U';': token.kind = Tok::Semicolon; return token;
    case U':': token.kind = in.take(U'=') ? Tok::Assign : Tok::Colon; return token;
    case U'=': token.kind = Tok::Equal; return token;
    // Tries the longer operators first; `<` alone is what remains when neither `>` nor `=`
    // follows.
    case U'<': token.kind = in.take(U'>') ? Tok::NotEqual : in.take(U'=') ? Tok::LessEqual : Tok::Less; return token;
    case U'>': token.kind = in.take(U'=') ? Tok::GreaterEqual : Tok::Greater; return token;
    case U'+': token.kind = Tok::Plus; return token;
    case U'-': token.kind = Tok::Minus; return token;
    case U'*': token.kind = Tok::Star; return token;
    case U'/': token.kind = Tok::Slash; return token;
    case U'@': token.kind = Tok::At; return token;
    default: break;
    }
    // The character is already consumed, so the next call goes on behind it and cannot report it
    // twice.
    token.kind = Tok::Error;
    token.text = common::invalidCharacterMessage(c);
    return token;
}

// number -> decimal | "$" hexdigits
Token PascalLexer::number()
{
    // Saved before `$` is taken, so that a hex number is positioned at its prefix.
    const ast::SourcePos pos = m_cursor.pos();
    if (m_cursor.take(U'$'))
        return common::numberToken<Tok, Token>(common::scanHexDigits(m_cursor), pos);
    return common::numberToken<Tok, Token>(common::scanDecimal(m_cursor), pos);
}

// string -> { "'" chars "'" | "#" number | "#$" hex } (glued, no blanks between parts)
Token PascalLexer::string()
{
    // Quoted parts and character codes merge into one token: `'a'#66'b'` has the value aBb. The
    // callback reads a quoted part, in which a doubled quote stands for one, so `'it''s'` gives
    // it's.
    return common::scanGluedString<Tok, Token>(m_cursor, U'\'', false, [this](std::u32string& value) {
        return common::scanDoubledQuoteString(m_cursor, U'\'', value);
    });
}

} // namespace kestrelon::engine::pascal
