/*
 * Turns script text into tokens, one for each call of next(), for two dialects that differ here
 * only in their keyword table and in how a word is matched against it. next() skips blanks and
 * comments, looks at the first one or two characters, and either builds a symbol token itself or
 * hands over to the method for numbers, words, strings or directives. Those methods rely on that
 * check having been made. They share one cursor, so each token is read from where the last one
 * ended. Lexical errors found here are returned as Error tokens carrying the message, not thrown.
 */
#include "engine/frontends/cpp/CFamilyLexer.h"

#include "engine/frontends/common/LiteralScanners.h"
#include "engine/vm/Conversions.h"
#include "engine/vm/Cp1251.h"
#include "engine/vm/Value.h"

#include <unordered_map>

namespace kestrelon::engine::cpp {

namespace {

using common::hexValue;
using common::isDigit;
using common::isHexDigit;
using common::isIdentStart;

// Line ends count as blanks, so no token marks the end of a line. U+FEFF has to be listed because
// characters from U+0080 up count as letters, and a byte order mark would otherwise begin a name.
bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0xFEFF || c == U'\f' || c == U'\v';
}

// C++Script keywords: compared exactly, so only the lower-case spelling is a keyword.
const std::unordered_map<std::string, Tok>& cppKeywords()
{
    // Built on the first call and shared afterwards. `function`, `import`, `var` and `with` are
    // absent, so C++Script code can use them as ordinary names.
    static const std::unordered_map<std::string, Tok> table = {
        { "break", Tok::KwBreak },     { "case", Tok::KwCase },       { "continue", Tok::KwContinue },
        { "default", Tok::KwDefault }, { "delete", Tok::KwDelete },   { "div", Tok::KwDiv },
        { "do", Tok::KwDo },           { "else", Tok::KwElse },       { "except", Tok::KwExcept },
        { "exit", Tok::KwExit },       { "finally", Tok::KwFinally }, { "for", Tok::KwFor },
        { "if", Tok::KwIf },           { "in", Tok::KwIn },           { "is", Tok::KwIs },
        { "new", Tok::KwNew },         { "return", Tok::KwReturn },   { "switch", Tok::KwSwitch },
        { "try", Tok::KwTry },         { "while", Tok::KwWhile },
    };
    return table;
}

// JScript keywords: compared case-insensitively. `exit` is not one (it is an ordinary name).
const std::unordered_map<std::string, Tok>& jsKeywords()
{
    // Apart from `exit` this repeats the whole C++Script set, so a keyword meant for both dialects
    // must be entered in both tables.
    static const std::unordered_map<std::string, Tok> table = {
        { "break", Tok::KwBreak },     { "case", Tok::KwCase },     { "continue", Tok::KwContinue },
        { "default", Tok::KwDefault }, { "delete", Tok::KwDelete }, { "div", Tok::KwDiv },
        { "do", Tok::KwDo },           { "else", Tok::KwElse },     { "except", Tok::KwExcept },
        { "finally", Tok::KwFinally }, { "for", Tok::KwFor },       { "function", Tok::KwFunction },
        { "if", Tok::KwIf },           { "import", Tok::KwImport }, { "in", Tok::KwIn },
        { "is", Tok::KwIs },           { "new", Tok::KwNew },       { "return", Tok::KwReturn },
        { "switch", Tok::KwSwitch },   { "try", Tok::KwTry },       { "var", Tok::KwVar },
        { "while", Tok::KwWhile },     { "with", Tok::KwWith },
    };
    return table;
}

} // namespace

// Kinds that sharedSpelling() knows are answered first; the switch covers the C-family symbols. A
// keyword known to neither comes out as the plain word "keyword".
const char* tokenSpelling(Tok kind)
{
    if (const char* spelling = common::sharedSpelling(kind))
        return spelling;
    switch (kind) {
    case Tok::Directive: return "#";
    case Tok::LBrace: return "{";
    case Tok::RBrace: return "}";
    case Tok::Semicolon: return ";";
    case Tok::Assign: return "=";
    case Tok::PlusAssign: return "+=";
    case Tok::MinusAssign: return "-=";
    case Tok::StarAssign: return "*=";
    case Tok::SlashAssign: return "/=";
    case Tok::PlusPlus: return "++";
    case Tok::MinusMinus: return "--";
    case Tok::Equal: return "==";
    case Tok::NotEqual: return "!=";
    case Tok::Less: return "<";
    case Tok::LessEqual: return "<=";
    case Tok::Greater: return ">";
    case Tok::GreaterEqual: return ">=";
    case Tok::Plus: return "+";
    case Tok::Minus: return "-";
    case Tok::Star: return "*";
    case Tok::Slash: return "/";
    case Tok::Percent: return "%";
    case Tok::AndAnd: return "&&";
    case Tok::OrOr: return "||";
    case Tok::Caret: return "^";
    case Tok::Bang: return "!";
    case Tok::Shl: return "<<";
    case Tok::Shr: return ">>";
    case Tok::Amp: return "&";
    case Tok::KwWhile: return "WHILE";
    default: break;
    }
    return "keyword";
}

Token CFamilyLexer::next()
{
    common::SourceCursor& in = m_cursor;
    ast::SourcePos commentStart;
    // An unterminated comment is reported where it opened, not at the end of the text where the
    // lack was noticed.
    if (!common::skipBlanksAndComments(in, isBlank, { { U"/*", U"*/" } }, commentStart))
        return Token { Tok::Error, commentStart, common::kUnterminatedComment, 0, 0.0 };
    Token token;
    token.pos = in.pos();
    if (in.atEnd()) {
        token.kind = Tok::End;
        return token;
    }
    char32_t c = in.peek();
    if (isDigit(c))
        return number();
    if (isIdentStart(c))
        return identifier();
    // Must be tested before directive(): `#13` and `#$0D` are character codes that begin a string,
    // while `#define` is a directive. One character of lookahead after '#' tells them apart.
    if (c == U'"' || (c == U'#' && (isDigit(in.peek(1)) || in.peek(1) == U'$')))
        return string();
    if (c == U'#')
        return directive();
    // The first character is consumed before the symbol tests, so in.take() below looks at the
    // second one.
    in.advance();
    if (const auto kind = common::sharedPunctuation<Tok>(c, in)) {
        token.kind = *kind;
        return token;
    }
    // Decides between a two-character symbol and its one-character prefix; the second character is
    // consumed only when it matches.
    auto oneOf = [&](char32_t second, Tok ifTwo, Tok ifOne) {
        token.kind = in.take(second) ? ifTwo : ifOne;
        return token;
    };
    switch (c) {
    case U'{': token.kind = Tok::LBrace; return token;
    case U'}': token.kind = Tok::RBrace; return token;
    case U';': token.kind = Tok::Semicolon; return token;
    case U':': token.kind = Tok::Colon; return token;
    case U'=': return oneOf(U'=', Tok::Equal, Tok::Assign);
    case U'!': return oneOf(U'=', Tok::NotEqual, Tok::Bang);
    case U'<':
        // The longer symbols are tried before the single '<'. There is no `<<=` token: `a <<= 1`
        // yields Shl, then Assign.
        if (in.take(U'<')) {
            token.kind = Tok::Shl;
            return token;
        }
        return oneOf(U'=', Tok::LessEqual, Tok::Less);
    case U'>':
        if (in.take(U'>')) {
            token.kind = Tok::Shr;
            return token;
        }
        return oneOf(U'=', Tok::GreaterEqual, Tok::Greater);
    case U'+':
        // Longest match first, so `a+++b` is read as `a`, `++`, `+`, `b`.
        if (in.take(U'+')) {
            token.kind = Tok::PlusPlus;
            return token;
        }
        return oneOf(U'=', Tok::PlusAssign, Tok::Plus);
    case U'-':
        if (in.take(U'-')) {
            token.kind = Tok::MinusMinus;
            return token;
        }
        return oneOf(U'=', Tok::MinusAssign, Tok::Minus);
    case U'*': return oneOf(U'=', Tok::StarAssign, Tok::Star);
    case U'/': return oneOf(U'=', Tok::SlashAssign, Tok::Slash);
    case U'%': token.kind = Tok::Percent; return token;
    case U'^': token.kind = Tok::Caret; return token;
    case U'&': return oneOf(U'&', Tok::AndAnd, Tok::Amp);
    case U'|':
        if (in.take(U'|')) {
            token.kind = Tok::OrOr;
            return token;
        }
        // A single '|' is not an operator in either dialect and ends up in the error below, unlike
        // a single '&', which is the address-of sign.
        break;
    default: break;
    }
    // The bad character is already consumed, but token.pos still points at it.
    token.kind = Tok::Error;
    token.text = common::invalidCharacterMessage(c);
    return token;
}

// number -> digits [ "." digits ] [ ("e" | "E") [ "+" | "-" ] digits ] | "0" ("x" | "X") hexdigits
Token CFamilyLexer::number()
{
    common::SourceCursor& in = m_cursor;
    const ast::SourcePos pos = in.pos();
    if (in.peek() == U'0' && (in.peek(1) == U'x' || in.peek(1) == U'X')) {
        // Steps over the "0x" prefix so that only the digits are scanned: for `0xFF` the cursor
        // now stands at the first F, while pos still marks the '0'.
        in.advance(2);
        return common::numberToken<Tok, Token>(common::scanHexDigits(in), pos);
    }
    return common::numberToken<Tok, Token>(common::scanDecimal(in), pos);
}

Token CFamilyLexer::identifier()
{
    // The flag passed with the table asks for exact comparison. `While` is therefore a name in
    // C++Script and the keyword in JScript.
    const bool cpp = m_dialect == Dialect::CppScript;
    return common::wordToken<Tok, Token>(m_cursor, cpp ? cppKeywords() : jsKeywords(), cpp);
}

// directive -> "#" letters   (`#define`, `#include`; the word is returned lower-cased)
Token CFamilyLexer::directive()
{
    Token token;
    token.pos = m_cursor.pos();
    m_cursor.advance();
    // The name has to follow '#' directly; `# define` gives an empty word and the error below,
    // placed at the '#'.
    std::u32string word = common::scanName(m_cursor);
    if (word.empty()) {
        token.kind = Tok::Error;
        token.text = "Invalid character '#'";
        return token;
    }
    token.kind = Tok::Directive;
    // Folding the word here lets the parser compare it with one spelling. Which words are valid
    // directives is not checked, so `#foo` is a Directive token too.
    token.text = nameKey(std::u32string_view(word));
    return token;
}

// quoted -> '"' { char | "\" escape } '"'
bool CFamilyLexer::quotedPart(std::u32string& value)
{
    common::SourceCursor& in = m_cursor;
    // Skips the opening quote. The characters are appended to value, which is never cleared here,
    // so that the parts of a glued string can gather in one buffer.
    in.advance();
    for (;;) {
        // A literal cannot run over a line end. The line break is left unread when the method
        // fails.
        if (in.atEnd() || in.peek() == U'\n' || in.peek() == U'\r')
            return false;
        char32_t c = in.peek();
        in.advance();
        if (c == U'"')
            return true;
        if (c != U'\\') {
            value.push_back(c);
            continue;
        }
        // A backslash before a line end does not continue the string; it is unterminated as well.
        if (in.atEnd() || in.peek() == U'\n' || in.peek() == U'\r')
            return false;
        char32_t e = in.peek();
        in.advance();
        switch (e) {
        case U'n': value.push_back(U'\n'); break;
        case U'r': value.push_back(U'\r'); break;
        case U't': value.push_back(U'\t'); break;
        // Takes the one digit only, there are no octal escapes: `\012` gives NUL followed by the
        // characters 1 and 2.
        case U'0': value.push_back(U'\0'); break;
        case U'x':
            // Takes one or two hex digits, so the code stays within 0 to 255. `\x41` gives 4 * 16
            // + 1 = 65, the letter A; `\x4G` gives code 4 and leaves G as an ordinary character.
            // With no hex digit after it, `\x` is just the letter x.
            if (isHexDigit(in.peek())) {
                int code = hexValue(in.peek());
                in.advance();
                if (isHexDigit(in.peek())) {
                    code = code * 16 + hexValue(in.peek());
                    in.advance();
                }
                value.push_back(charFromCode(code));
            } else {
                value.push_back(U'x');
            }
            break;
        default: value.push_back(e); break;
        }
    }
}

// string -> { quoted | code }   (parts glued, no blanks between them)
Token CFamilyLexer::string()
{
    // quotedPart() is handed in as a callback, since the backslash escapes are particular to this
    // syntax while the gluing of quoted parts and character codes is done by the common scanner.
    return common::scanGluedString<Tok, Token>(m_cursor, U'"', true,
                                               [this](std::u32string& value) { return quotedPart(value); });
}

} // namespace kestrelon::engine::cpp
