/*
 * Shrinks a window rectangle to fit an area and moves it inside, then applies it on the screen
 * under the rectangle's centre.
 */
#include "gui/results/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kestrelon::gui {

QRect keptInside(const QRect& window, const QRect& area)
{
    if (area.isEmpty())
        return window;
    QRect kept(window.topLeft(), window.size().boundedTo(area.size()));
    // QRect::right() is left + width - 1, hence the + 1: area 0..1919 and width 400 allow left up
    // to 1520. The shrink comes first so clamp's bounds cannot cross.
    kept.moveLeft(std::clamp(kept.left(), area.left(), area.right() - kept.width() + 1));
    kept.moveTop(std::clamp(kept.top(), area.top(), area.bottom() - kept.height() + 1));
    return kept;
}

void placeOnScreen(QWidget& window, const QRect& rect)
{
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect();
    const QSize minimum = window.minimumSize();
    const QRect wanted(rect.topLeft(), rect.size().expandedTo(minimum));
    window.setGeometry(keptInside(wanted, area));
}

} // namespace kestrelon::gui
