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

// The monitor and the journal at their first-start places, as framed (a 27-pixel title bar):
// the chart ends at the monitor's frame, the higher of the two, and its cascade keeps that bottom.
TEST(WindowPlacesTest, AFreshChartLeavesTheCompanionsTitleBarsInSight)
{
    const std::vector<WindowRect> companions { { 758, 608, 1162, 472 }, { 147, 808, 611, 272 } };
    EXPECT_EQ(freshChartFrame(kMain, kScreen, 0, companions), (WindowRect { 0, 131, 1920, 477 }));
    EXPECT_EQ(freshChartFrame(kMain, kScreen, 2, companions), (WindowRect { 48, 179, 1872, 429 }));
    // The journal alone, moved up to 700: the chart ends there.
    EXPECT_EQ(freshChartFrame(kMain, kScreen, 0, { { 147, 700, 611, 272 } }).height, 569);
    // Below the two-thirds line, beside the chart or above its top, a window does not shorten it.
    const std::vector<WindowRect> clear {
        { 0, 900, 300, 180 },    // below the chart's bottom at 763
        { 700, 0, 600, 300 },    // beside the main bar, above the chart's top
        { -500, 400, 400, 300 }, // left of the screen and the chart
    };
    EXPECT_EQ(freshChartFrame(kMain, kScreen, 0, clear), freshChartFrame(kMain, kScreen, 0));
    // A window just below the bar still leaves the chart its 200 pixels.
    EXPECT_EQ(freshChartFrame(kMain, kScreen, 0, { { 0, 150, 600, 400 } }).height, 200);
}

struct CompanionCase {
    const char* name;
    CompanionRects given;
    bool monitorStored;
    bool journalStored;
    WindowRect area;
    CompanionRects expected;
};

// The first start's default place 680, 778 kept inside a 1920 x 1080 screen: the monitor (1158 x
// 445, the room its texts need) at 680, 635, the journal (603 x 245) at 680, 835. Gaps 8 and 30.
constexpr WindowRect kMonitorDefault { 680, 635, 1158, 445 };
constexpr WindowRect kJournalDefault { 680, 835, 603, 245 };

const CompanionCase kCompanionCases[] = {
    // Side by side, pressed to the right edge: 603 + 8 + 1158 from 1920 - 1769 = 151.
    { "first_start_side_by_side",
      { kMonitorDefault, kJournalDefault },
      false,
      false,
      kScreen,
      { { 762, 635, 1158, 445 }, { 151, 835, 603, 245 } } },
    // A wide screen has room from the journal's own left edge.
    { "wide_screen_keeps_the_journal",
      { kMonitorDefault, kJournalDefault },
      false,
      false,
      { 0, 0, 2560, 1440 },
      { { 1291, 635, 1158, 445 }, { 680, 835, 603, 245 } } },
    // Too narrow for both: the journal above the monitor, as far as the screen lets it.
    { "narrow_screen_stacks",
      { { 0, 323, 1024, 445 }, { 421, 523, 603, 245 } },
      false,
      false,
      { 0, 0, 1024, 768 },
      { { 0, 323, 1024, 445 }, { 421, 48, 603, 245 } } },
    { "narrow_short_screen_stacks_at_the_top",
      { { 0, 155, 800, 445 }, { 197, 355, 603, 245 } },
      false,
      false,
      { 0, 0, 800, 600 },
      { { 0, 155, 800, 445 }, { 197, 0, 603, 245 } } },
    // A stored journal stays; the monitor has no room right or left of it: it goes above.
    { "stored_journal_monitor_above",
      { kMonitorDefault, kJournalDefault },
      false,
      true,
      kScreen,
      { { 680, 360, 1158, 445 }, kJournalDefault } },
    { "stored_journal_monitor_left",
      { kMonitorDefault, { 1300, 700, 603, 245 } },
      false,
      true,
      kScreen,
      { { 134, 635, 1158, 445 }, { 1300, 700, 603, 245 } } },
    // A stored monitor stays; the journal has no room right of it: it goes left of it.
    { "stored_monitor_journal_left",
      { kMonitorDefault, kJournalDefault },
      true,
      false,
      kScreen,
      { kMonitorDefault, { 69, 835, 603, 245 } } },
    // No side has room: the window stays where it is.
    { "no_room_stays",
      { { 0, 0, 800, 600 }, { 100, 100, 603, 245 } },
      true,
      false,
      { 0, 0, 800, 600 },
      { { 0, 0, 800, 600 }, { 100, 100, 603, 245 } } },
    // Both stored, or apart already: nothing moves.
    { "both_stored_stay", { kMonitorDefault, kJournalDefault }, true, true, kScreen, { kMonitorDefault, kJournalDefault } },
    { "apart_stay", { kMonitorDefault, { 0, 700, 603, 245 } }, false, false, kScreen, { kMonitorDefault, { 0, 700, 603, 245 } } },
};

class SeparateCompanionsTest : public ::testing::TestWithParam<CompanionCase> { };

TEST_P(SeparateCompanionsTest, MovesOnlyTheWindowsWithoutAStoredPlace)
{
    const CompanionCase& c = GetParam();
    EXPECT_EQ(separateCompanions(c.given, c.monitorStored, c.journalStored, c.area, 8, 30), c.expected);
}

INSTANTIATE_TEST_SUITE_P(WindowPlaces, SeparateCompanionsTest, ::testing::ValuesIn(kCompanionCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
