#pragma once
// Where the program puts a chart window it has no stored place for. Frames (title bar and borders
// included), in desktop pixels.
//
// A chart opened by the user (not restored from the INI file) takes the room below the main bar:
// its frame starts at the main frame's left edge just under it, reaches the right edge of the
// screen's free area and two thirds of the height left below the bar, so the monitor and the
// journal keep the lower third. Further fresh charts cascade by one title bar (24 pixels) right and
// down, keeping the right edge, and start over after six.

#include "core/layout/WindowSnapping.h"

namespace kestrelon::core {

inline constexpr int kCascadeStep = 24;
inline constexpr int kCascadeLength = 6;

// The frame of the index-th fresh chart (0 for the first) below mainFrame on free area screen.
WindowRect freshChartFrame(const WindowRect& mainFrame, const WindowRect& screen, int index);

} // namespace kestrelon::core
