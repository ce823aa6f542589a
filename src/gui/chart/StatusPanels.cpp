/*
 * Lays out a row of fixed-width labels and fills them from a chart's status texts. refresh()
 * copies the texts and keeps no link to the chart, so it has to be called again after each change.
 */
#include "gui/chart/StatusPanels.h"

#include "core/history/Chart.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kestrelon::gui {

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setAccessibleName(tr("Строка состояния"));
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128)); // clNavy
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Panels and widths share one index, so both arrays must keep the same length.
    for (std::size_t k = 0; k < m_panels.size(); ++k) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(kWidths[k]);
        panel->setFont(font);
        panel->setPalette(palette);
        panel->setAlignment(k < 8 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(panel);
        m_panels[k] = panel;
    }
    layout->addStretch(1);
}

QString StatusPanels::hintFor(const core::Chart& chart)
{
    return tr("Файл истории: ") + QString::fromStdString(chart.historyFileName) + QLatin1Char('\n')
           + tr("Файл торговой системы: ") + QString::fromStdString(chart.scriptFileName);
}

void StatusPanels::refresh(const core::Chart& chart)
{
    const auto& texts = chart.trading.statusBar;
    // Bounded by the eight text panels and by the number of texts; if there are fewer, the
    // remaining panels keep their previous text.
    for (std::size_t k = 0; k < 8 && k < texts.size(); ++k)
        m_panels[k]->setText(QString::fromStdString(texts[k]));
    m_panels[8]->clear();
    // The hint shows over the whole bar, panels included.
    const QString hint = hintFor(chart);
    setToolTip(hint);
    for (QLabel* panel : m_panels)
        panel->setToolTip(hint);
}

// The index must be 0 to 8, as the array access is unchecked.
QString StatusPanels::panelText(int index) const
{
    return m_panels[static_cast<std::size_t>(index)]->text();
}

} // namespace kestrelon::gui
