/*
 * Moves the main window and its companions from mouse events caught by an event filter on the
 * window and on the added handles. A left press records the origin and grabs the mouse, moves go
 * to moveBy, and the release ends drag and grab together. moveBy collects the window frames, lets
 * core::dragWindows compute the new places and applies them.
 */
#include "gui/app/WindowDrag.h"

#include "core/layout/WindowSnapping.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>

#include <vector>

namespace kestrelon::gui {

namespace {

core::WindowRect rectOf(const QWidget* widget)
{
    const QRect frame = widget->frameGeometry();
    return { frame.x(), frame.y(), frame.width(), frame.height() };
}

void place(QWidget* widget, const core::WindowRect& rect)
{
    // resize() takes the client size, so only the frame's change is added: a client of 800 in a
    // frame of 810, wanted 830, gives 800 + 830 - 810 = 820.
    const QRect frame = widget->frameGeometry();
    widget->move(rect.left, rect.top);
    if (rect.width != frame.width() || rect.height != frame.height())
        widget->resize(widget->width() + rect.width - frame.width(), widget->height() + rect.height - frame.height());
}

} // namespace

WindowDrag::WindowDrag(QMainWindow& window, std::function<int()> stuckSize)
    : QObject(&window), m_window(window), m_stuckSize(std::move(stuckSize))
{
    window.installEventFilter(this);
}

void WindowDrag::addHandle(QWidget* handle)
{
    handle->installEventFilter(this);
}

void WindowDrag::moveBy(int dx, int dy)
{
    std::vector<QWidget*> companions;
    std::vector<core::WindowRect> rects;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == &m_window || !widget->isVisible() || widget->windowType() != Qt::Window)
            continue;
        // Both lists must grow together, as step.companions is matched to the windows by index.
        companions.push_back(widget);
        rects.push_back(rectOf(widget));
    }
    const core::DragStep step = core::dragWindows(rectOf(&m_window), rects, dx, dy, m_stuckSize ? m_stuckSize() : 0);
    m_window.move(step.main.left, step.main.top);
    for (std::size_t i = 0; i < companions.size(); ++i)
        place(companions[i], step.companions[i]);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_dragging = true;
        m_origin = mouse->position().toPoint();
        static_cast<QWidget*>(watched)->grabMouse();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The origin stays as pressed, for the widget travels with the window: pressed at x 40
            // and moved to 45, the window goes 5 right and the pointer is over 40 again. An origin
            // set to 45 would pull the window back at the next move.
            if (at != m_origin)
                moveBy(at.x() - m_origin.x(), at.y() - m_origin.y());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            static_cast<QWidget*>(watched)->releaseMouse();
            return true;
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrelon::gui
