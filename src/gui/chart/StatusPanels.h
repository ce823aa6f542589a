#pragma once
// The chart window's status bar: nine panels of 40, 35, 80, 80, 84, 70, 35, 40 and 50 pixels in a
// navy bold "Tahoma" - trades, advantage, pips, dollars, percent, maximal drawdown, ДПФ and ФВ
// (centred), the ninth left empty. The texts are the chart's status bar texts, which the
// statistics write after every position change and reset to "0", "0", "0п.", "0$", "0%", "0$",
// "0", "0". Its hint names the history and the trading-system files.

#include <QWidget>

#include <array>

class QLabel;

namespace kestrelon::core {
class Chart;
}

namespace kestrelon::gui {

class StatusPanels final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<int, 9> kWidths { 40, 35, 80, 80, 84, 70, 35, 40, 50 };

    explicit StatusPanels(QWidget* parent = nullptr);

    // The panels show chart's texts, and the hint its files.
    void refresh(const core::Chart& chart);
    QString panelText(int index) const;
    static QString hintFor(const core::Chart& chart);

private:
    std::array<QLabel*, 9> m_panels {};
};

} // namespace kestrelon::gui
