#include "gui/chart/LogView.h"

#include "core/trading/TradeLog.h"
#include "gui/render/ChartRenderer.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace kestrelon::gui {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setMaximumBlockCount(0); // never capped
    setUndoRedoEnabled(false);
    setObjectName(QStringLiteral("Log"));
    setAccessibleName(tr("Журнал сделок"));
}

int LogView::lineCount() const
{
    return document()->isEmpty() ? 0 : document()->blockCount();
}

void LogView::sync(const core::TradeLog& log)
{
    if (log.clears() != m_clears || log.size() < m_shown) {
        rebuild(log);
        return;
    }
    const auto& entries = log.entries();
    if (m_shown > 0 && entries[m_shown - 1].shownText() != m_lastLine) {
        // The last shown line grew: write it again into its block, then append the rest.
        QTextCursor cursor(document()->lastBlock());
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        append(log, m_shown - 1, IntoLastLine::Yes);
        return;
    }
    if (entries.size() > m_shown)
        append(log, m_shown, IntoLastLine::No);
}

void LogView::rebuild(const core::TradeLog& log)
{
    clear();
    m_shown = 0;
    m_lastLine.clear();
    m_clears = log.clears();
    append(log, 0, IntoLastLine::Yes);
}

void LogView::append(const core::TradeLog& log, std::size_t from, IntoLastLine into)
{
    const auto& entries = log.entries();
    if (from >= entries.size())
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // Lines of one colour go in as one text ("\n" starts a block): a long run adds its lines in a
    // few large inserts instead of one block and one format per line.
    QTextCharFormat format;
    QString run;
    core::LogColour runColour = 0;
    const auto flushRun = [&] {
        if (run.isEmpty())
            return;
        format.setForeground(colourFromPlatform(runColour));
        cursor.insertText(run, format);
        run.clear();
    };
    for (std::size_t i = from; i < entries.size(); ++i) {
        const core::LogEntry& entry = entries[i];
        const core::LogColour colour = entry.shownColour();
        const bool newLine = i > 0 && (i > from || into == IntoLastLine::No);
        if (colour != runColour && !run.isEmpty())
            flushRun();
        runColour = colour;
        if (newLine)
            run += QLatin1Char('\n');
        std::string shown = entry.shownText();
        run += QString::fromStdString(shown);
        if (i + 1 == entries.size())
            m_lastLine = std::move(shown);
    }
    flushRun();
    cursor.endEditBlock();
    m_shown = entries.size();
    if (atEnd)
        bar->setValue(bar->maximum());
}

} // namespace kestrelon::gui
