#pragma once
// Moving the program's windows together: pressing the mouse on the main window's background or
// on its picture Image1 and dragging moves the main window, and every companion window (chart
// windows, the debug monitor, the journal) follows it, snapping to its edges within StuckSize
// pixels (core/layout/WindowSnapping). Releasing the button ends the drag.
//
// The rectangles are the windows' frames, so snapped windows meet edge to edge. This needs a
// windowing system that lets a program place its windows: X11 (and XWayland). On a native Wayland
// session Qt cannot move top-level windows; the start script therefore runs the program through
// XWayland.

#include <QObject>
#include <QPoint>

#include <functional>

class QMainWindow;
class QWidget;

namespace kestrelon::gui {

class WindowDrag final : public QObject {
    Q_OBJECT
public:
    // stuckSize: the program setting StuckSize as a number, read at every move.
    WindowDrag(QMainWindow& window, std::function<int()> stuckSize);

    // Starts drags from presses on this widget too (Image1).
    void addHandle(QWidget* handle);
    // One mouse move of a drag by (dx, dy) from the origin: what the mouse handler does.
    void moveBy(int dx, int dy);
    bool dragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& m_window;
    std::function<int()> m_stuckSize;
    bool m_dragging = false;
    QPoint m_origin; // in the coordinates of the pressed widget
};

} // namespace kestrelon::gui
