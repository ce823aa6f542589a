#pragma once
// Where the program puts a chart window it has no stored place for. Frames (title bar and borders
// included), in desktop pixels.
//
// A chart opened by the user (not restored from the INI file) takes the room below the main bar:
// its frame starts at the main frame's left edge just under it, reaches the right edge of the
// screen's free area and two thirds of the height left below the bar, so the monitor and the
// journal keep the lower third. Further fresh charts cascade by one title bar (24 pixels) right and
// down, keeping the right edge, and start over after six.
//
// The chart leaves the title bars of the windows it must keep in sight (the monitor and the journal
// where they are, as the window manager frames them) uncovered: it ends at the highest top of those
// frames that lie below its own top and beside it, so a cascaded chart keeps that bottom and is
// shorter by its shift. It is never shorter than 200 pixels, even where that covers one of them
// (a screen too small for all three).

#include "core/layout/WindowSnapping.h"

#include <vector>

namespace kestrelon::core {

inline constexpr int kCascadeStep = 24;
inline constexpr int kCascadeLength = 6;

// The frame of the index-th fresh chart (0 for the first) below mainFrame on free area screen,
// leaving the title bars of the frames in keepInSight uncovered.
WindowRect freshChartFrame(const WindowRect& mainFrame, const WindowRect& screen, int index,
                           const std::vector<WindowRect>& keepInSight = {});

// The debug monitor and the journal share one default place, so at a first start one would hide
// the other. The windows without a stored place are moved apart (a stored place never moves):
// - neither stored: side by side on their own lines, the journal left, the monitor right, from the
//   journal's left edge, or further left as far as the area's right edge asks; when the two are
//   too wide for the area, the journal goes above the monitor (as far as the area lets it);
// - one stored: the other goes beside it - right of it, else left, else above, else below -
//   where the area has the room, else it stays.
// Windows that do not overlap stay. The rectangles are client areas; gapX and gapY keep room
// between two of them for the window frames (borders, title bar).
struct CompanionRects {
    WindowRect monitor;
    WindowRect journal;
    bool operator==(const CompanionRects&) const = default;
};
CompanionRects separateCompanions(CompanionRects rects, bool monitorStored, bool journalStored, const WindowRect& area,
                                  int gapX, int gapY);

} // namespace kestrelon::core
