#pragma once
// The chart windows' own controls and the main-window actions that act on the current chart's
// picture: for every chart window the main window opens, the chart toolbar, the status panels,
// the picture's and the log's pop-up menus, and the canvas following its document (positioning
// and repaint requests of the run, a loaded history, the profile's toolbar switch); the actions
// acCandlesUpdate, acVertCorrect (F10), acVertAutoCorrect (F11), acHistoryToCurrent (F12),
// acHistoryGraphCopyToClipboard and acLogCopyToClipboard.
//
// Only the current chart's canvas reacts to the mouse. The main window created it and owns it.

#include <QObject>

class QMenu;
class QPlainTextEdit;

namespace kestrelon::gui {

class ChartCanvas;
class ChartDocument;
class ChartWindow;
class MainWindow;

class ChartWindowControls final : public QObject {
    Q_OBJECT
public:
    explicit ChartWindowControls(MainWindow& mainWindow);

    // The pop-up menus (built when they are asked for).
    QMenu* pictureMenu(ChartWindow& window);
    QMenu* logMenu(ChartWindow& window);

private:
    void attach(ChartDocument& document, ChartWindow& window);
    void connectActions();
    void currentChanged(ChartDocument* document);
    ChartCanvas* currentCanvas() const;
    void applySettings(ChartWindow& window);
    bool running() const;

    MainWindow& m_main;
};

} // namespace kestrelon::gui
