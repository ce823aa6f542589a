#pragma once
// The chart log: every line of a chart's trade log, each in its colour (highlighted program
// messages in blue), however long the run. The window shows exactly the lines kestrelon-cli run
// prints for the same files.
//
// The view keeps no copy of the lines: it paints the visible ones straight from the core's log,
// so a loop that writes hundreds of thousands of lines costs the window nothing per line. sync()
// only takes the new line count (scroll range, follow the end unless the user scrolled up); a log
// that was cleared since (TradeLog::clears) drops the selection. detach() is called before the
// log's chart is destroyed; the view is empty from then on.
//
// Selection as in a text box: press and drag (Shift extends, a double click takes a line),
// Ctrl+A all, Ctrl+C copies the selected text, lines joined by "\n".

#include <QAbstractScrollArea>

#include <cstddef>
#include <cstdint>

namespace kestrelon::core {
class TradeLog;
}

namespace kestrelon::gui {

class LogView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    void sync(const core::TradeLog& log);
    void detach();

    int lineCount() const;
    // Every line shown, separated by "\n".
    QString text() const;
    QString lineText(int line) const;
    // The lines on the screen now (what a screen reader is told).
    QString visibleText() const;

    bool hasSelection() const;
    QString selectedText() const;
    void copy() const;
    void selectAll();
    void clearSelection();
    // Selects from (line, column) to (line, column), columns in characters; for tests and keys.
    void select(int fromLine, int fromColumn, int toLine, int toColumn);

    struct Position {
        int line = 0;
        int column = 0;
        auto operator<=>(const Position&) const = default;
    };
    Position positionAt(QPoint viewportPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateScrollRanges();
    int lineHeight() const;
    int visibleLines() const;
    std::pair<Position, Position> orderedSelection() const;

    const core::TradeLog* m_log = nullptr; // not owned
    std::size_t m_lines = 0;
    std::uint64_t m_clears = 0;
    std::size_t m_widestLine = 0; // in characters, for the horizontal range
    Position m_anchor;
    Position m_cursor;
    bool m_selecting = false;
};

} // namespace kestrelon::gui
