#pragma once
// Syntax highlighting of the four script syntaxes in the editor's text area: QScintilla's own
// lexers for PascalScript (Pascal), C++Script (C++) and JScript (JavaScript), and a lexer of ours
// for BasicScript, which QScintilla does not have. Every lexer gets the editor's look: a monospaced
// font of 13 pixels, comments navy italic, keywords bold, strings navy, everything else black.

#include "engine/host/Syntax.h"

#include "gui/editor/Qsci.h"

#include <QFont>

class QsciLexer;
class QObject;

namespace kestrelon::gui {

// The text area's font: Courier New at 13 pixels, or the desktop's fixed-pitch font without it.
QFont scriptFont();

// A lexer for the syntax with the editor's styles; the caller owns it (parent given).
QsciLexer* createScriptLexer(engine::Syntax syntax, QObject* parent);

// The highlighting name a syntax selects ("Pascal", "C++", "JavaScript", "Basic").
const char* highlightingName(engine::Syntax syntax);

// BasicScript: ' and Rem comments to the end of the line, /\ ... /\ block comments, "strings" with
// "" inside, numbers, and the keywords of our BasicScript front end (case-insensitive).
class BasicScriptLexer final : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style { Default = 0, Comment = 1, Keyword = 2, String = 3, Number = 4 };

    explicit BasicScriptLexer(QObject* parent = nullptr);
    const char* language() const override { return "Basic"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // The style of every byte of a UTF-8 text (for tests and for styleText).
    static std::vector<int> styles(const QByteArray& text);
};

} // namespace kestrelon::gui
