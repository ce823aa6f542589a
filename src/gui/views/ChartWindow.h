#pragma once
// One chart window: the drawing, a scroll bar over the candles, the chart log and a status line
// with the run's figures. It shows a core chart and holds no trading state of its own.

#include <QWidget>

#include <cstddef>

class QLabel;
class QScrollBar;
class QTextEdit;

namespace kestrelon::core {
class Chart;
}

namespace kestrelon::gui {

class ChartCanvas;

class ChartWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ChartWindow(core::Chart& chart, QWidget* parent = nullptr);

    core::Chart& chart() { return m_chart; }
    // Shows what changed since the last call: new log lines, the drawing, the figures.
    void refresh();

private:
    void refreshLog();
    void describeCandle(int candle);

    core::Chart& m_chart; // not owned; lives as long as the window
    ChartCanvas* m_canvas = nullptr;
    QScrollBar* m_scroll = nullptr;
    QTextEdit* m_log = nullptr;
    QLabel* m_figures = nullptr;
    QLabel* m_readout = nullptr;
    std::size_t m_shownLogLines = 0;
};

} // namespace kestrelon::gui
