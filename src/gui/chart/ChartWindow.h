#pragma once
// The frame of one chart window (TCandles): a top-level window with the chart's toolbar area at
// the top, the canvas with its scroll bars, a splitter, the chart log, and the status bar area at
// the bottom. It shows one ChartDocument and holds no trading state.
//
// The areas are plain containers into which the chart's own toolbar and status panels are put
// (toolbarArea(), statusArea()); the canvas carries the chart's two scroll bars. Activating the
// window emits activated() (the main window makes its chart current); closing it asks
// closeRequested: the main window may refuse for the moment (a run is in progress) and closes it
// itself once the run has ended.

#include <QWidget>

#include <functional>

class QSplitter;

namespace kestrelon::gui {

class ChartCanvas;
class ChartDocument;
class LogView;

class ChartWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ChartWindow(ChartDocument& document, QWidget* parent = nullptr);

    ChartDocument& document() const { return m_document; }
    QWidget* toolbarArea() const { return m_toolbarArea; }
    QWidget* canvasArea() const { return m_canvasArea; }
    QWidget* statusArea() const { return m_statusArea; }
    LogView* logView() const { return m_log; }
    ChartCanvas* canvas() const { return m_canvas; }
    QSplitter* splitter() const { return m_splitter; }

    // Returns false to keep the window open for now; by default a window may always close.
    void setCloseFilter(std::function<bool()> filter) { m_closeFilter = std::move(filter); }
    // The chart's window keys (position, size, log height) from and into the core chart.
    void applyWindowState();
    void storeWindowState() const;

Q_SIGNALS:
    void activated();
    // The window is closing; the chart is to be closed in the core.
    void closing();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshCandles();
    void refreshLog();

    ChartDocument& m_document;
    QWidget* m_toolbarArea = nullptr;
    QWidget* m_canvasArea = nullptr;
    QWidget* m_statusArea = nullptr;
    ChartCanvas* m_canvas = nullptr;
    QSplitter* m_splitter = nullptr;
    LogView* m_log = nullptr;
    std::function<bool()> m_closeFilter;
};

} // namespace kestrelon::gui
