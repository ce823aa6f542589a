#include "core/layout/WindowPlaces.h"

#include <algorithm>

namespace kestrelon::core {

namespace {

constexpr int kMinimumChartHeight = 200;

} // namespace

WindowRect freshChartFrame(const WindowRect& mainFrame, const WindowRect& screen, int index)
{
    const int shift = (std::max(index, 0) % kCascadeLength) * kCascadeStep;
    WindowRect frame;
    frame.left = mainFrame.left + shift;
    frame.top = mainFrame.top + mainFrame.height + shift;
    frame.width = std::max(screen.left + screen.width - frame.left, 0);
    const int below = screen.top + screen.height - (mainFrame.top + mainFrame.height);
    frame.height = std::max(below * 2 / 3, kMinimumChartHeight);
    return frame;
}

} // namespace kestrelon::core
