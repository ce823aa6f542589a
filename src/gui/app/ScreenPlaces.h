#pragma once
// The windows' side of core/layout/WindowPlaces.h: a fresh chart's place below the main bar on the
// main bar's screen, clear of the title bars of the windows it must leave in sight. A window that is not framed yet is
// given the frame margins of the program's framed windows (one window manager frames them all alike).

#include <QMargins>
#include <QRect>

#include <vector>

class QWidget;

namespace kestrelon::gui {

// The frame margins of window once the window manager has framed it; before that those of the
// first framed window of the program (none when there is none).
QMargins frameMarginsOf(const QWidget& window);
// Whether the window manager has put a frame around window (never without a window manager).
bool framed(const QWidget& window);
// window's frame; before the window manager has framed it, its geometry with frameMarginsOf.
QRect frameOf(const QWidget& window);
// The client geometry of the index-th fresh chart window (0 for the first) below mainWindow,
// leaving the title bars of the visible windows of keepInSight uncovered.
QRect freshChartGeometry(const QWidget& mainWindow, int index, const std::vector<const QWidget*>& keepInSight = {});

} // namespace kestrelon::gui
