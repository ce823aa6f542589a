/*
 * Finds the windows' frames and the place of a new chart window. core::freshChartFrame works on
 * outer frames, title bars included, so Qt's rectangles are converted on the way in and out. Only
 * at the end are the margins taken off, to give a client geometry.
 */
#include "gui/app/ScreenPlaces.h"

#include "core/layout/WindowPlaces.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kestrelon::gui {

namespace {

core::WindowRect rectOf(const QRect& rect)
{
    return { rect.x(), rect.y(), rect.width(), rect.height() };
}

QRect qRectOf(const core::WindowRect& rect)
{
    return { rect.left, rect.top, rect.width, rect.height };
}

core::WindowRect freeAreaOf(const QWidget& window)
{
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? rectOf(screen->availableGeometry()) : core::WindowRect { 0, 0, 1024, 768 };
}

QMargins ownFrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // QRect::right() is left + width - 1 for both rectangles, so the ones cancel: a frame at 100,
    // 810 wide, around a client at 105, 800 wide, gives 909 - 904 = 5.
    return { client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
             frame.bottom() - client.bottom() };
}

} // namespace

bool framed(const QWidget& window)
{
    return !ownFrameMargins(window).isNull();
}

QMargins frameMarginsOf(const QWidget& window)
{
    if (const QMargins own = ownFrameMargins(window); !own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        // Dialogs and tool windows are passed over, since their frames may differ from those of
        // plain windows.
        if (other->isVisible() && other->windowType() == Qt::Window) {
            if (const QMargins margins = ownFrameMargins(*other); !margins.isNull())
                return margins;
        }
    }
    return {};
}

QRect frameOf(const QWidget& window)
{
    return framed(window) ? window.frameGeometry() : window.geometry().marginsAdded(frameMarginsOf(window));
}

QRect freshChartGeometry(const QWidget& mainWindow, int index, const std::vector<const QWidget*>& keepInSight)
{
    std::vector<core::WindowRect> frames;
    for (const QWidget* window : keepInSight) {
        if (window != nullptr && window->isVisible())
            frames.push_back(rectOf(frameOf(*window)));
    }
    const QRect frame
        = qRectOf(core::freshChartFrame(rectOf(mainWindow.frameGeometry()), freeAreaOf(mainWindow), index, frames));
    // The new window has no frame to measure here, so the main window's margins stand in for its
    // own.
    return frame.marginsRemoved(frameMarginsOf(mainWindow));
}

} // namespace kestrelon::gui
