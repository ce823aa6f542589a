/*
 * Shows one chart as a canvas, a scroll bar, a log and two text lines, all read from the core
 * chart. refresh() pulls the chart's current state into the widgets, and nothing here subscribes
 * to the chart, so its owner has to call it after changes. In the other direction, dragging the
 * scroll bar picks the candle the canvas shows, and hovering over the canvas fills the readout.
 */
#include "gui/views/ChartWindow.h"

#include "core/common/NumberFormat.h"
#include "core/common/OleDate.h"
#include "core/history/Chart.h"
#include "gui/render/ChartRenderer.h"
#include "gui/views/ChartCanvas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kestrelon::gui {

ChartWindow::ChartWindow(core::Chart& chart, QWidget* parent)
    : QWidget(parent)
    , m_chart(chart)
{
    m_canvas = new ChartCanvas(chart, this);
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_log = new QTextEdit(this);
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QTextEdit::NoWrap);
    m_figures = new QLabel(this);
    m_readout = new QLabel(this);
    m_readout->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QWidget(this);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(m_readout);
    topLayout->addWidget(m_canvas, 1);
    topLayout->addWidget(m_scroll);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(m_log);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_figures);

    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        // refresh() also moves the bar through setValue. Without this test that would call
        // showCandle and stop the canvas from following the current candle.
        if (m_scroll->isSliderDown())
            m_canvas->showCandle(value);
    });
    // The slider no longer counts as down when this signal arrives, so the final position is shown
    // directly.
    connect(m_scroll, &QScrollBar::sliderReleased, this, [this] { m_canvas->showCandle(m_scroll->value()); });
    connect(m_canvas, &ChartCanvas::hoveredCandle, this, &ChartWindow::describeCandle);
    setWindowTitle(QString::fromStdString(chart.caption));
    refresh();
}

void ChartWindow::refresh()
{
    setWindowTitle(QString::fromStdString(m_chart.caption));
    // An empty chart still gets the valid range 1..1.
    m_scroll->setRange(1, std::max(1, m_chart.cnt()));
    // While the user drags, the slider is left alone, or a running chart would pull it away.
    if (!m_scroll->isSliderDown())
        m_scroll->setValue(std::max(1, m_chart.num));
    refreshLog();
    const auto& bar = m_chart.trading.statusBar;
    QStringList panels;
    static const char* names[] = { "Сделки", "Преимущество", "Пункты", "Доллары", "Процент", "МИДД", "ДПФ", "ФВ" };
    // Labels are matched to figures by position, so statusBar may hold at most the eight entries
    // that names has.
    for (std::size_t i = 0; i < bar.size(); ++i)
        panels << QStringLiteral("%1: %2").arg(QString::fromUtf8(names[i]), QString::fromStdString(bar[i]));
    m_figures->setText(QStringLiteral("Свеча %1 из %2    ").arg(m_chart.num).arg(m_chart.cnt()) + panels.join(QStringLiteral("   ")));
    m_canvas->update();
}

void ChartWindow::refreshLog()
{
    const auto& entries = m_chart.log.entries();
    // Fewer entries than already shown means the log was restarted, so the display starts over
    // too.
    if (entries.size() < m_shownLogLines) {
        m_log->clear();
        m_shownLogLines = 0;
    }
    // Only the newest lines are appended; a very long run shows its last lines at once.
    constexpr std::size_t kBatch = 2000;
    std::size_t from = m_shownLogLines;
    // With nothing shown and 5000 entries, from becomes 3000 and entries 3000 to 4999 are
    // appended.
    if (entries.size() - from > kBatch) {
        m_log->clear();
        from = entries.size() - kBatch;
    }
    for (std::size_t i = from; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        // append() uses the current text colour, so the colour is set first.
        m_log->setTextColor(colourFromPlatform(entry.shownColour()));
        m_log->append(QString::fromStdString(entry.shownText()));
    }
    m_shownLogLines = entries.size();
}

void ChartWindow::describeCandle(int candle)
{
    // Candles count from 1; this also keeps candle() from being asked for one outside the chart.
    if (candle < 1 || candle > m_chart.cnt()) {
        m_readout->clear();
        return;
    }
    const auto& c = m_chart.candle(candle);
    // A close of 110.25 gets two decimals, one of 1.1050 four; the close decides for all four
    // prices.
    const char* pattern = c.close > 20 ? "0.00" : "0.0000";
    m_readout->setText(QStringLiteral("%1  %2 %3   O %4  H %5  L %6  C %7  V %8")
                           .arg(candle)
                           .arg(QString::fromStdString(core::DateTimeFormat().formatDate(c.date)),
                                QString::fromStdString(core::DateTimeFormat().formatTime(c.time)),
                                QString::fromStdString(core::formatFloat(pattern, c.open)),
                                QString::fromStdString(core::formatFloat(pattern, c.high)),
                                QString::fromStdString(core::formatFloat(pattern, c.low)),
                                QString::fromStdString(core::formatFloat(pattern, c.close)),
                                QString::fromStdString(core::formatFloat("0", c.volume))));
}

} // namespace kestrelon::gui
