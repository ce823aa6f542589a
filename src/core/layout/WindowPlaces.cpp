/*
 * Integer arithmetic that gives a fresh chart its frame and moves two overlapping companion
 * windows apart. The functions work on copies and return the result, so no state survives a call
 * and the caller does the actual placing. A rectangle's right edge and bottom are one past its
 * last pixel in all of these sums.
 */
#include "core/layout/WindowPlaces.h"

#include <algorithm>
#include <optional>

namespace kestrelon::core {

namespace {

constexpr int kMinimumChartHeight = 200;

int rightOf(const WindowRect& r)
{
    return r.left + r.width;
}

int bottomOf(const WindowRect& r)
{
    return r.top + r.height;
}

bool overlap(const WindowRect& a, const WindowRect& b)
{
    // Strict comparisons: a window ending at 100 and another starting at 100 touch but do not
    // overlap.
    return a.left < rightOf(b) && b.left < rightOf(a) && a.top < bottomOf(b) && b.top < bottomOf(a);
}

// moving beside fixed (right, left, above, below), the first side with room inside area.
std::optional<WindowRect> beside(WindowRect moving, const WindowRect& fixed, const WindowRect& area, int gapX, int gapY)
{
    // Each candidate changes one coordinate, so the window keeps its top when it goes right or
    // left, and its left edge when it goes above or below.
    WindowRect right = moving;
    right.left = rightOf(fixed) + gapX;
    if (rightOf(right) <= rightOf(area))
        return right;
    WindowRect left = moving;
    left.left = fixed.left - gapX - moving.width;
    if (left.left >= area.left)
        return left;
    WindowRect above = moving;
    above.top = fixed.top - gapY - moving.height;
    if (above.top >= area.top)
        return above;
    WindowRect below = moving;
    below.top = bottomOf(fixed) + gapY;
    if (bottomOf(below) <= bottomOf(area))
        return below;
    return std::nullopt;
}

} // namespace

WindowRect freshChartFrame(const WindowRect& mainFrame, const WindowRect& screen, int index,
                           const std::vector<WindowRect>& keepInSight)
{
    // Index 7 gives 7 % 6 = 1, a shift of 24 pixels; a negative index counts as 0.
    const int shift = (std::max(index, 0) % kCascadeLength) * kCascadeStep;
    WindowRect frame;
    frame.left = mainFrame.left + shift;
    frame.top = mainFrame.top + mainFrame.height + shift;
    frame.width = std::max(screen.left + screen.width - frame.left, 0);
    // Measured from the bar's bottom, not from the shifted top: with 900 pixels below the bar,
    // each cascaded chart starts from a height of 600.
    const int below = screen.top + screen.height - (mainFrame.top + mainFrame.height);
    int height = below * 2 / 3;
    for (const WindowRect& other : keepInSight) {
        const bool beside = other.left < rightOf(frame) && frame.left < rightOf(other);
        if (beside && other.top > frame.top)
            height = std::min(height, other.top - frame.top);
    }
    // Applied last, so it also lifts a zero or negative height when the bar reaches the screen's
    // bottom.
    frame.height = std::max(height, kMinimumChartHeight);
    return frame;
}

CompanionRects separateCompanions(CompanionRects rects, bool monitorStored, bool journalStored, const WindowRect& area,
                                  int gapX, int gapY)
{
    WindowRect& monitor = rects.monitor;
    WindowRect& journal = rects.journal;
    if ((monitorStored && journalStored) || !overlap(monitor, journal))
        return rects;
    if (monitorStored || journalStored) {
        WindowRect& moving = monitorStored ? journal : monitor;
        const WindowRect& fixed = monitorStored ? monitor : journal;
        if (const std::optional<WindowRect> placed = beside(moving, fixed, area, gapX, gapY))
            moving = *placed;
        return rects;
    }
    const int rowWidth = journal.width + gapX + monitor.width;
    if (rowWidth <= area.width) {
        // With an area from 0 to 1000, a journal at 500 of width 400, a monitor of width 300 and a
        // gap of 10, the row is 710 wide: the journal moves to 290 and the monitor to 700, ending
        // at 1000.
        journal.left = std::max(std::min(journal.left, rightOf(area) - rowWidth), area.left);
        monitor.left = rightOf(journal) + gapX;
        return rects;
    }
    journal.top = std::max(monitor.top - gapY - journal.height, area.top);
    return rects;
}

} // namespace kestrelon::core
