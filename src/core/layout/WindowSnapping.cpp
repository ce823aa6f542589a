/*
 * Computes one drag step as new rectangles: the main window moves first, then each companion is
 * snapped against its new position, in the order given.
 */
#include "core/layout/WindowSnapping.h"

#include <cstdlib>

namespace kestrelon::core {

WindowRect snapCompanion(WindowRect f, const WindowRect& m, int a, int dx, int dy)
{
    // The comparison is strict: with a = 10 a distance of 9 snaps and 10 does not, and with a = 0
    // not even equal edges match.
    const auto near = [a](int x, int y) { return std::abs(x - y) < a; };
    if (near(f.left, m.left))
        f.left = m.left;
    if (near(f.top, m.top + m.height))
        f.top = m.top + m.height;
    if (near(f.top, m.top))
        f.top = m.top;
    if (near(f.left + f.width, m.left))
        f.left = m.left - f.width;
    if (near(m.left + m.width, f.left))
        f.left = m.left + m.width;
    if (near(f.top + f.height, m.top))
        f.top = m.top - f.height;
    // Sees the left edge already snapped: for m from 0 to 800, f.left 5, width 795 and a = 10,
    // left becomes 0 and the width then grows to 800.
    if (near(f.left + f.width, m.left + m.width))
        f.width = m.left + m.width - f.left;
    if (near(f.top + f.height, m.top + m.height))
        f.height = m.top + m.height - f.top;
    f.left += dx;
    f.top += dy;
    return f;
}

DragStep dragWindows(const WindowRect& main, std::span<const WindowRect> companions, int dx, int dy, int stuckSize)
{
    DragStep step;
    step.main = main;
    step.main.left += dx;
    step.main.top += dy;
    step.companions.reserve(companions.size());
    for (const WindowRect& companion : companions)
        step.companions.push_back(snapCompanion(companion, step.main, stuckSize, dx, dy));
    return step;
}

} // namespace kestrelon::core
