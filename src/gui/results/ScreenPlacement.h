#pragma once
// Stored window places are kept on the screen: a window whose stored rectangle reaches beyond the
// screen's available area (the defaults of a first start put the monitor and the journal at
// 680, 778, which is off the bottom of a 1080-line screen once the minimum size applies) is moved
// inside it, and shrunk to it when it is larger.

#include <QRect>

class QWidget;

namespace kestrelon::gui {

QRect keptInside(const QRect& window, const QRect& area);
// Sets the window's geometry to rect, kept inside its screen's available area.
void placeOnScreen(QWidget& window, const QRect& rect);

} // namespace kestrelon::gui
