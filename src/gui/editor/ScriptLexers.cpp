/*
 * Builds the font and the lexers that colour script text. createScriptLexer picks a lexer for the
 * syntax and passes it through applyEditorStyles, which asks the lexer to describe its styles and
 * sets font and colours from the wording, so stock lexers and BasicScriptLexer share one path. For
 * BasicScript, styleText fetches the whole text from the attached editor, the static function
 * styles gives each byte a style number, and equal neighbours are sent back as runs. That scanner
 * keeps no state between calls, so it can run without an editor.
 */
#include "gui/editor/ScriptLexers.h"

#include <QColor>
#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace kestrelon::gui {

namespace {

// The keywords of the BasicScript front end, lower case.
constexpr std::array<std::string_view, 46> kBasicKeywords {
    "addressof", "and",     "as",   "break",  "byref", "byval",   "case", "catch",   "continue", "delete",
    "dim",       "do",      "else", "elseif", "end",   "endif",   "exit", "finally", "for",      "function",
    "if",        "imports", "in",   "is",     "loop",  "mod",     "new",  "next",    "not",      "or",
    "return",    "select",  "set",  "step",   "sub",   "then",    "to",   "try",     "until",    "wend",
    "while",     "with",    "xor",  "true",   "false", "nothing",
};

const QColor kNavy(0, 0, 128);

// Numbers, operators and ordinary identifiers all fall under Plain and stay black.
enum class StyleKind { Plain, Comment, Keyword, String };

// Classifies a lexer's style by its description, which QScintilla's lexers word uniformly
// ("Comment", "Line comment", "Keyword", "Double-quoted string", "Character" ...).
StyleKind kindOf(const QString& description)
{
    // The tests run in order and the first match wins: a description containing both "comment" and
    // "keyword" is shown as a comment.
    const QString text = description.toLower();
    if (text.contains(QLatin1String("comment")))
        return StyleKind::Comment;
    if (text.contains(QLatin1String("keyword")))
        return StyleKind::Keyword;
    if (text.contains(QLatin1String("string")) || text.contains(QLatin1String("character"))
        || text.contains(QLatin1String("regular expression")))
        return StyleKind::String;
    return StyleKind::Plain;
}

void applyEditorStyles(QsciLexer& lexer)
{
    const QFont base = scriptFont();
    lexer.setDefaultFont(base);
    lexer.setDefaultColor(Qt::black);
    lexer.setDefaultPaper(Qt::white);
    lexer.setFont(base, -1);
    lexer.setPaper(Qt::white, -1);
    // The calls with -1 above set every style at once; this loop then refines the styles that have
    // a description. A style number with an empty description keeps the base look.
    for (int style = 0; style < 128; ++style) {
        const QString description = lexer.description(style);
        if (description.isEmpty())
            continue;
        // Starts again from the base font for each style, so italic or bold does not carry over to
        // the next one.
        QFont font = base;
        QColor colour = Qt::black;
        switch (kindOf(description)) {
        case StyleKind::Comment:
            font.setItalic(true);
            colour = kNavy;
            break;
        case StyleKind::Keyword: font.setBold(true); break;
        case StyleKind::String: colour = kNavy; break;
        case StyleKind::Plain: break;
        }
        lexer.setFont(font, style);
        lexer.setColor(colour, style);
        lexer.setPaper(Qt::white, style);
    }
}

bool isIdentifierStart(unsigned char c)
{
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters. Counting them as letters keeps a
    // Cyrillic name together as one identifier.
    return std::isalpha(c) || c == '_' || c >= 0x80;
}
bool isIdentifierPart(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c >= 0x80;
}

} // namespace

// The fallback replaces the whole font object, so the size is set last and applies to either font:
// 13 * 72 / 96 = 9.75 points.
QFont scriptFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // 13 pixels as a point size: QScintilla sizes its styles by points.
    font.setPointSizeF(13.0 * 72.0 / 96.0);
    return font;
}

const char* highlightingName(engine::Syntax syntax)
{
    switch (syntax) {
    case engine::Syntax::PascalScript: return "Pascal";
    case engine::Syntax::CppScript: return "C++";
    case engine::Syntax::JScript: return "JavaScript";
    case engine::Syntax::BasicScript: return "Basic";
    }
    // Reached only by a value outside the four enumerators; no default label is used in the
    // switch.
    return "Pascal";
}

QsciLexer* createScriptLexer(engine::Syntax syntax, QObject* parent)
{
    QsciLexer* lexer = nullptr;
    switch (syntax) {
    case engine::Syntax::PascalScript: lexer = new QsciLexerPascal(parent); break;
    case engine::Syntax::CppScript: lexer = new QsciLexerCPP(parent); break;
    case engine::Syntax::JScript: lexer = new QsciLexerJavaScript(parent); break;
    case engine::Syntax::BasicScript: lexer = new BasicScriptLexer(parent); break;
    }
    // The lexer is dereferenced here, so the syntax must be one of the four cases above. Styles go
    // on after construction because the descriptions come from a virtual method.
    applyEditorStyles(*lexer);
    return lexer;
}

BasicScriptLexer::BasicScriptLexer(QObject* parent) : QsciLexerCustom(parent) { }

// The words matter beyond display: kindOf derives the look from them. The empty result for other
// numbers makes applyEditorStyles skip them.
QString BasicScriptLexer::description(int style) const
{
    switch (style) {
    case Default: return QStringLiteral("Default");
    case Comment: return QStringLiteral("Comment");
    case Keyword: return QStringLiteral("Keyword");
    case String: return QStringLiteral("String");
    case Number: return QStringLiteral("Number");
    default: return {};
    }
}

// A single pass from left to right. Each branch consumes a whole token before moving i, so an
// apostrophe inside a string starts no comment and a quote inside a comment starts no string.
// Bytes that no branch fills keep Default.
std::vector<int> BasicScriptLexer::styles(const QByteArray& text)
{
    const auto n = static_cast<std::size_t>(text.size());
    std::vector<int> out(n, Default);
    // The cast to unsigned char is needed because std::isdigit and its relatives are undefined for
    // negative values, which UTF-8 bytes can give as plain char.
    auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[static_cast<qsizetype>(i)]); };
    auto fill = [&out](std::size_t from, std::size_t to, int style) {
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(from), out.begin() + static_cast<std::ptrdiff_t>(to), style);
    };
    // Stops before the line break, which therefore keeps the Default style.
    auto lineEnd = [&](std::size_t i) {
        while (i < n && at(i) != '\n' && at(i) != '\r')
            ++i;
        return i;
    };
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = at(i);
        if (c == '\'') {
            const std::size_t end = lineEnd(i);
            fill(i, end, Comment);
            i = end;
        } else if (c == '/' && i + 1 < n && at(i + 1) == '\\') {
            std::size_t end = i + 2;
            while (end + 1 < n && !(at(end) == '/' && at(end + 1) == '\\'))
                ++end;
            end = std::min(n, end + 2);
            fill(i, end, Comment);
            i = end;
        } else if (c == '"') {
            std::size_t end = i + 1;
            // A doubled quote is skipped as a pair and the string goes on: in "a""b" end moves 1,
            // 2, 4, 5 and finishes at 6, past the closing quote. An unclosed string stops at the
            // newline, so it does not colour the following lines.
            while (end < n && at(end) != '\n') {
                if (at(end) == '"') {
                    if (end + 1 < n && at(end + 1) == '"') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            fill(i, end, String);
            i = end;
        } else if (std::isdigit(c)) {
            // Takes letters and dots too, so 1.5e3 is one number.
            std::size_t end = i;
            while (end < n && (std::isalnum(at(end)) || at(end) == '.'))
                ++end;
            fill(i, end, Number);
            i = end;
        } else if (isIdentifierStart(c)) {
            std::size_t end = i;
            while (end < n && isIdentifierPart(at(end)))
                ++end;
            const QByteArray word = text.mid(static_cast<qsizetype>(i), static_cast<qsizetype>(end - i)).toLower();
            const std::string_view name(word.constData(), static_cast<std::size_t>(word.size()));
            // The word has been read to its end, so a name such as remark is not taken for a
            // comment. Rem starts one wherever it stands as a word outside strings and comments,
            // not just at the start of a line.
            if (name == "rem" && (end >= n || !isIdentifierPart(at(end)))) {
                const std::size_t stop = lineEnd(i);
                fill(i, stop, Comment);
                i = stop;
                continue;
            }
            if (std::find(kBasicKeywords.begin(), kBasicKeywords.end(), name) != kBasicKeywords.end())
                fill(i, end, Keyword);
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

void BasicScriptLexer::styleText(int, int)
{
    // Block comments may span lines, so the whole text is styled each time; scripts are short.
    QsciScintilla* area = editor();
    if (area == nullptr)
        return;
    // The length is in bytes, as are the style numbers, so multi-byte characters need no
    // conversion.
    const int length = area->length();
    const QByteArray text = area->bytes(0, length);
    const std::vector<int> styled = styles(text.left(length));
    startStyling(0);
    std::size_t i = 0;
    // Each setStyling call continues where the previous one ended, so the runs must cover the text
    // without gaps, Default included. Styles 2 2 0 1 become the calls (2, 2), (1, 0) and (1, 1).
    while (i < styled.size()) {
        std::size_t run = i;
        while (run < styled.size() && styled[run] == styled[i])
            ++run;
        setStyling(static_cast<int>(run - i), styled[i]);
        i = run;
    }
}

} // namespace kestrelon::gui
