/*
 * Shows a trade log that lives elsewhere, reading its entries only when they are painted, copied
 * or read aloud. sync() stores the log's address and line count and updates the scroll ranges;
 * lineCount() then limits reads to lines that both the last sync and the log itself know. The
 * selection is a pair of positions, anchor and cursor, in either order: the mouse, the keys and
 * select() write them, and orderedSelection() sorts them for painting and copying.
 */
#include "gui/chart/LogView.h"

#include "core/trading/TradeLog.h"
#include "gui/render/ChartRenderer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace kestrelon::gui {

namespace {

// Pixels kept free to the left of the text and above the first line. Painting and positionAt()
// must use the same value, or clicks would miss the characters under them.
constexpr int kMargin = 3;

// Screen readers read the lines on the screen as the log's value.
class LogViewAccessible final : public QAccessibleWidget {
public:
    explicit LogViewAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::EditableText) { }
    QString text(QAccessible::Text kind) const override
    {
        // Only the value is replaced, and by the visible lines alone, so a query does not convert
        // the whole log. The other texts, such as the name, come from the widget.
        if (kind == QAccessible::Value)
            return static_cast<LogView*>(widget())->visibleText();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        return state;
    }
};

// Returning null lets Qt try its other factories. The string must equal the class name in the
// meta-object, namespace included, so renaming either one means changing it here too.
QAccessibleInterface* logViewAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("kestrelon::gui::LogView") && object != nullptr && object->isWidgetType())
        return new LogViewAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The static initialiser runs once per process, so further views do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(logViewAccessible);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("Log"));
    setAccessibleName(tr("Журнал сделок"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The vertical bar counts lines, not pixels, so one step is one line.
    verticalScrollBar()->setSingleStep(1);
}

void LogView::sync(const core::TradeLog& log)
{
    QScrollBar* bar = verticalScrollBar();
    // Must be read before the range changes. With 100 lines and 20 visible the maximum is 80; at
    // 130 lines it becomes 110, and a bar that stood at 80 moves to 110, while one at 50 stays
    // there.
    const bool atEnd = bar->value() == bar->maximum();
    // A different log, a clear, or fewer lines than before each make the stored width and
    // selection meaningless. The address alone would miss a log that was cleared and refilled.
    if (m_log != &log || log.clears() != m_clears || log.size() < m_lines) {
        m_log = &log;
        m_clears = log.clears();
        m_lines = 0;
        m_widestLine = 0;
        clearSelection();
    }
    // Measuring resumes at the last known line: after 500 lines it starts at index 499, so a sync
    // costs only what was added. Zero is handled apart because 0 - 1 would wrap in an unsigned
    // type.
    const auto& entries = log.entries();
    // The width is counted in characters of the raw texts (UTF-8 bytes over-count Cyrillic, which
    // only widens the range a little); the last line may have grown since the previous sync.
    for (std::size_t i = m_lines == 0 ? 0 : m_lines - 1; i < entries.size(); ++i)
        m_widestLine = std::max(m_widestLine, entries[i].prefix.size() + entries[i].text.size() + 2);
    m_lines = entries.size();
    updateScrollRanges();
    if (atEnd)
        bar->setValue(bar->maximum());
    viewport()->update();
}

// m_clears can stay as it is: the null pointer makes the next sync() start afresh for any log.
void LogView::detach()
{
    m_log = nullptr;
    m_lines = 0;
    m_widestLine = 0;
    clearSelection();
    updateScrollRanges();
    viewport()->update();
}

int LogView::lineCount() const
{
    // A paint may come (from the event loop a running script pumps) after the log was cleared or
    // refilled and before the view heard of it: never more lines than the log holds now.
    const std::size_t lines = m_log == nullptr ? m_lines : std::min(m_lines, m_log->size());
    return static_cast<int>(lines);
}

QString LogView::lineText(int line) const
{
    if (m_log == nullptr || line < 0 || line >= lineCount())
        return {};
    return QString::fromStdString(m_log->entries()[static_cast<std::size_t>(line)].shownText());
}

QString LogView::text() const
{
    QStringList lines;
    for (int i = 0; i < lineCount(); ++i)
        lines << lineText(i);
    return lines.join(QLatin1Char('\n'));
}

QString LogView::visibleText() const
{
    QStringList lines;
    const int first = verticalScrollBar()->value();
    for (int i = first; i < std::min(lineCount(), first + visibleLines()); ++i)
        lines << lineText(i);
    return lines.join(QLatin1Char('\n'));
}

// At least 1, because other methods divide by it.
int LogView::lineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

// Counts whole lines only: a viewport 203 pixels high with 20-pixel lines gives (203 - 3) / 20 =
// 10. The minimum of 1 keeps paging possible in a tiny window.
int LogView::visibleLines() const
{
    return std::max(1, (viewport()->height() - kMargin) / lineHeight());
}

// The vertical range is in lines and the horizontal one in pixels, the latter estimated from the
// average character width. Qt moves a value outside the new range back into it.
void LogView::updateScrollRanges()
{
    const int lines = lineCount();
    verticalScrollBar()->setRange(0, std::max(0, lines - visibleLines()));
    verticalScrollBar()->setPageStep(visibleLines());
    const int width = static_cast<int>(m_widestLine) * fontMetrics().averageCharWidth() + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    // Read before the new size is used: with 100 lines, shrinking from 20 visible to 10 raises the
    // maximum from 80 to 90, and a view at the end has to follow.
    const bool atEnd = bar->value() == bar->maximum();
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
    if (atEnd)
        bar->setValue(bar->maximum());
}

// Orders by line, then column: anchor {5, 2} and cursor {3, 7} give {3, 7} first. The pair holds
// copies, although std::minmax itself returns references.
std::pair<LogView::Position, LogView::Position> LogView::orderedSelection() const
{
    return std::minmax(m_anchor, m_cursor);
}

bool LogView::hasSelection() const
{
    return m_anchor != m_cursor;
}

QString LogView::selectedText() const
{
    if (!hasSelection())
        return {};
    const auto [from, to] = orderedSelection();
    QStringList lines;
    for (int line = from.line; line <= to.line && line < lineCount(); ++line) {
        const QString text = lineText(line);
        const int begin = line == from.line ? std::min(from.column, static_cast<int>(text.size())) : 0;
        const int end
            = line == to.line ? std::min(to.column, static_cast<int>(text.size())) : static_cast<int>(text.size());
        lines << text.mid(begin, std::max(0, end - begin));
    }
    return lines.join(QLatin1Char('\n'));
}

void LogView::copy() const
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void LogView::selectAll()
{
    if (lineCount() == 0)
        return;
    m_anchor = { 0, 0 };
    m_cursor = { lineCount() - 1, static_cast<int>(lineText(lineCount() - 1).size()) };
    viewport()->update();
}

void LogView::clearSelection()
{
    m_anchor = m_cursor = {};
    viewport()->update();
}

// The positions are stored as given; selectedText() limits them when they are read.
void LogView::select(int fromLine, int fromColumn, int toLine, int toColumn)
{
    m_anchor = { fromLine, fromColumn };
    m_cursor = { toLine, toColumn };
    viewport()->update();
}

LogView::Position LogView::positionAt(QPoint point) const
{
    // Also guards the clamp below, whose upper bound would be -1 for an empty log.
    if (lineCount() == 0)
        return {};
    const int line = std::clamp(verticalScrollBar()->value() + (point.y() - kMargin) / lineHeight(), 0, lineCount() - 1);
    const QString text = lineText(line);
    const int x = point.x() - kMargin + horizontalScrollBar()->value();
    // The first column whose middle lies right of x.
    const QFontMetrics metrics = fontMetrics();
    // Binary search, relying on the text getting wider with each character. With six characters of
    // 10 pixels and x = 26 the centres tested are 35, 15 and 25, giving column 3: a click on the
    // right half of a character lands after it.
    int low = 0;
    int high = static_cast<int>(text.size());
    while (low < high) {
        const int middle = (low + high) / 2;
        const int centre
            = (metrics.horizontalAdvance(text.left(middle)) + metrics.horizontalAdvance(text.left(middle + 1))) / 2;
        if (centre < x)
            low = middle + 1;
        else
            high = middle;
    }
    return { line, low };
}

void LogView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (m_log == nullptr)
        return;
    const QFontMetrics metrics = fontMetrics();
    const int first = verticalScrollBar()->value();
    // The core may have cleared the log since the last sync (a run clears it silently): paint
    // only the lines that still exist.
    const int existing = static_cast<int>(m_log->entries().size());
    // The extra line covers one that is only partly visible at the bottom.
    const int last = std::min({ lineCount(), existing, first + visibleLines() + 1 });
    const int left = kMargin - horizontalScrollBar()->value();
    const auto [from, to] = orderedSelection();
    const bool selection = hasSelection();
    const QPalette& colours = palette();
    for (int line = first; line < last; ++line) {
        const core::LogEntry& entry = m_log->entries()[static_cast<std::size_t>(line)];
        const QString text = QString::fromStdString(entry.shownText());
        const int top = kMargin + (line - first) * lineHeight();
        const QPoint baseline(left, top + metrics.ascent());
        painter.setPen(colourFromPlatform(entry.shownColour()));
        painter.drawText(baseline, text);
        if (selection && line >= from.line && line <= to.line) {
            // The selected part: highlighted, its text in the highlight's text colour.
            const int begin = line == from.line ? from.column : 0;
            // Where the selection runs on to the next line, the end is one past the text, so the
            // band gains an average character width for the line break. This also makes selected
            // empty lines visible.
            const int end = line == to.line ? to.column : static_cast<int>(text.size()) + 1;
            const int x1 = left + metrics.horizontalAdvance(text.left(begin));
            const int x2 = left + metrics.horizontalAdvance(text.left(end))
                           + (end > text.size() ? metrics.averageCharWidth() : 0);
            const QRect band(x1, top, std::max(0, x2 - x1), lineHeight());
            painter.fillRect(band, colours.color(QPalette::Highlight));
            // The whole line is drawn again from the same baseline but clipped to the band, so the
            // glyphs stay exactly in place. restore() brings back the pen and removes the clip for
            // the next line.
            painter.save();
            painter.setClipRect(band);
            painter.setPen(colours.color(QPalette::HighlightedText));
            painter.drawText(baseline, text);
            painter.restore();
        }
    }
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_cursor = positionAt(event->position().toPoint());
    // With Shift the old anchor stays, so the selection stretches to the click.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    m_selecting = true;
    viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    // m_selecting stays set after a release, so it is the test for the held button that ends a
    // drag.
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    // Dragging past the top or the bottom scrolls.
    if (point.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (point.y() > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    // Taken after scrolling, so the cursor reaches the line just brought into view.
    m_cursor = positionAt(point);
    viewport()->update();
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const Position at = positionAt(event->position().toPoint());
    m_anchor = { at.line, 0 };
    m_cursor = { at.line, static_cast<int>(lineText(at.line).size()) };
    viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // These keys only scroll and leave the selection alone. The bar keeps values within its range,
    // so no limits are needed here.
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up: bar->setValue(bar->value() - 1); return;
    case Qt::Key_Down: bar->setValue(bar->value() + 1); return;
    case Qt::Key_PageUp: bar->setValue(bar->value() - bar->pageStep()); return;
    case Qt::Key_PageDown: bar->setValue(bar->value() + bar->pageStep()); return;
    case Qt::Key_Home: bar->setValue(bar->minimum()); return;
    case Qt::Key_End: bar->setValue(bar->maximum()); return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

} // namespace kestrelon::gui
