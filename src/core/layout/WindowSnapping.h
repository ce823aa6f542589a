#pragma once
// Moving the companion windows (charts, debug monitor, journal) together with the main window,
// snapping those near it to its edges. Pure arithmetic on rectangles; the main window calls it on
// every mouse move of a drag and places the windows where it says.
//
// One drag step with the mouse offset (dx, dy) from the drag origin (the origin is not updated: the
// main window follows the mouse, so the offset is the motion since the last step):
//   the main window M moves by (dx, dy); then every companion F, against the moved M and with
//   a = StuckSize, each test seeing the values the previous ones left:
//   1. |F.left - M.left| < a                      -> F.left = M.left
//   2. |F.top - (M.top + M.height)| < a           -> F.top = M.top + M.height     (below M)
//   3. |F.top - M.top| < a                        -> F.top = M.top
//   4. |F.left + F.width - M.left| < a            -> F.left = M.left - F.width    (left of M)
//   5. |M.left + M.width - F.left| < a            -> F.left = M.left + M.width    (right of M)
//   6. |F.top + F.height - M.top| < a             -> F.top = M.top - F.height     (above M)
//   7. |F.left + F.width - M.left - M.width| < a  -> F.width = M.left + M.width - F.left
//   8. |F.top + F.height - M.top - M.height| < a  -> F.height = M.top + M.height - F.top
//   9. F moves by (dx, dy).
// A StuckSize of 0 or less snaps nothing: every companion only follows.

#include <span>
#include <vector>

namespace kestrelon::core {

struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

// Steps 1 to 9 for one companion against the already moved main window.
WindowRect snapCompanion(WindowRect companion, const WindowRect& movedMain, int stuckSize, int dx, int dy);

struct DragStep {
    WindowRect main;
    std::vector<WindowRect> companions;
};
DragStep dragWindows(const WindowRect& main, std::span<const WindowRect> companions, int dx, int dy, int stuckSize);

} // namespace kestrelon::core
