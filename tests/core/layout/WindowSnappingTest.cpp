#include "core/layout/WindowSnapping.h"

#include <gtest/gtest.h>

using namespace kestrelon::core;

namespace {

// The main window after the step's move: 605 x 126 at (100, 50), so its bottom is at 176 and its
// right edge at 705. Every row's mouse offset is (dx, dy) = (4, 3).
constexpr WindowRect kMain { 100, 50, 605, 126 };
constexpr int kDx = 4;
constexpr int kDy = 3;

struct SnapCase {
    const char* name;
    WindowRect companion;
    int stuckSize;
    WindowRect expected;
};

const SnapCase kCases[] = {
    // The worked example: the chart's left edge 80 px right of the main window's: it snaps to the
    // same left edge (100) and then follows the mouse (+4). Its top 300 is 124 below the main
    // window's bottom: no vertical snap. The default chart width 603 puts its right edge at 703,
    // 2 px from the main window's 705: rule 7 widens it to 605.
    { "LeftEdgeEightyRightSnapsThenFollows", { 180, 300, 603, 245 }, 100, { 104, 303, 605, 245 } },
    { "FarAwayOnlyFollows", { 900, 600, 300, 200 }, 100, { 904, 603, 300, 200 } },
    // |F.left - M.left| = 100 is not < 100.
    { "ExactlyStuckSizeAwayDoesNotSnap", { 200, 600, 300, 200 }, 100, { 204, 603, 300, 200 } },
    // Rule 2: top 190 is 14 below the bottom 176 -> 176; then rule 3 sees 176 - 50 = 126: no.
    { "BelowTheMainWindow", { 900, 190, 300, 200 }, 100, { 904, 179, 300, 200 } },
    // Rule 3: top 20 is 30 above the top 50 -> 50.
    { "SameTop", { 900, 20, 300, 500 }, 100, { 904, 53, 300, 500 } },
    // Rule 4: right edge 60 + 30 = 90 is 10 left of 100 -> left = 100 - 30 = 70.
    { "LeftOfTheMainWindow", { 60, 600, 30, 200 }, 20, { 74, 603, 30, 200 } },
    // Rule 5: left 720 is 15 right of the right edge 705 -> 705.
    { "RightOfTheMainWindow", { 720, 600, 300, 200 }, 20, { 709, 603, 300, 200 } },
    // Rule 6: bottom 10 + 30 = 40 is 10 above the top 50 -> top = 50 - 30 = 20.
    { "AboveTheMainWindow", { 900, 10, 300, 30 }, 20, { 904, 23, 300, 30 } },
    // Rule 7: right edge 400 + 290 = 690 is 15 left of 705 -> width 305.
    { "RightEdgesAlignedByResizing", { 400, 600, 290, 200 }, 20, { 404, 603, 305, 200 } },
    // Rule 8: bottom 150 + 20 = 170 is 6 above 176 -> height 26 (rule 3 has made no change).
    { "BottomEdgesAlignedByResizing", { 900, 150, 300, 20 }, 20, { 904, 153, 300, 26 } },
    // Rules in order: rule 1 snaps left to 100, then rule 7 sees 100 + 600 = 700 near 705 -> 605.
    { "LaterRulesSeeEarlierSnaps", { 110, 600, 600, 200 }, 20, { 104, 603, 605, 200 } },
    { "NoSnappingRangeOnlyFollows", { 101, 51, 300, 200 }, 0, { 105, 54, 300, 200 } },
};

class WindowSnappingTest : public ::testing::TestWithParam<SnapCase> { };

TEST_P(WindowSnappingTest, SnapsAsTheRulesSay)
{
    const SnapCase& row = GetParam();
    EXPECT_EQ(snapCompanion(row.companion, kMain, row.stuckSize, kDx, kDy), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Drag, WindowSnappingTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(WindowDragTest, MainWindowMovesFirstAndEveryCompanionFollows)
{
    const WindowRect main { 100, 50, 605, 126 };
    const WindowRect companions[] = { { 180, 300, 603, 245 }, { 900, 600, 300, 200 } };
    const DragStep step = dragWindows(main, companions, 4, 3, 100);
    EXPECT_EQ(step.main, (WindowRect { 104, 53, 605, 126 }));
    ASSERT_EQ(step.companions.size(), 2u);
    // Snapped to the moved main window's left edge 104 (and widened to its right edge 709), then
    // moved by 4.
    EXPECT_EQ(step.companions[0], (WindowRect { 108, 303, 605, 245 }));
    EXPECT_EQ(step.companions[1], (WindowRect { 904, 603, 300, 200 }));
}

} // namespace
