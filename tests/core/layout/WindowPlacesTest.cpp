#include "core/layout/WindowPlaces.h"

#include <gtest/gtest.h>

using namespace kestrelon::core;

namespace {

// A 1920 x 1080 screen with a 1080-pixel free area; the main bar's frame 634 x 131 at (0, 0).
constexpr WindowRect kScreen { 0, 0, 1920, 1080 };
constexpr WindowRect kMain { 0, 0, 634, 131 };

TEST(WindowPlacesTest, TheFirstFreshChartFillsTheWidthBelowTheMainBar)
{
    // 1080 - 131 = 949 pixels below the bar; two thirds: 632, bottom at 763 above the companions'
    // default top 778.
    EXPECT_EQ(freshChartFrame(kMain, kScreen, 0), (WindowRect { 0, 131, 1920, 632 }));
}

TEST(WindowPlacesTest, FreshChartsCascadeByATitleBarAndStartOverAfterSix)
{
    EXPECT_EQ(freshChartFrame(kMain, kScreen, 1), (WindowRect { 24, 155, 1896, 632 }));
    EXPECT_EQ(freshChartFrame(kMain, kScreen, 5), (WindowRect { 120, 251, 1800, 632 }));
    EXPECT_EQ(freshChartFrame(kMain, kScreen, 6), freshChartFrame(kMain, kScreen, 0));
}

TEST(WindowPlacesTest, AFreshChartFollowsAMovedMainBarAndAShortScreen)
{
    // A 1366 x 768 laptop, the bar moved to (100, 40): 768 - 171 = 597 below, 398 of it.
    EXPECT_EQ(freshChartFrame({ 100, 40, 634, 131 }, { 0, 0, 1366, 768 }, 0), (WindowRect { 100, 171, 1266, 398 }));
    // No room below the bar: still a chart of 200 pixels.
    EXPECT_EQ(freshChartFrame({ 0, 700, 634, 131 }, { 0, 0, 1366, 768 }, 0).height, 200);
}

} // namespace
