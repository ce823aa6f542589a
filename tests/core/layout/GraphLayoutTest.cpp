/*
 * Checks how a series of deals becomes a picture of the deposit: first the scale and pixel
 * positions, then the ordered list of lines, fills and texts to paint. Small builders supply a
 * profile, image inputs and deals; calcGraphLayout turns the first two into coordinates, and
 * buildGraph walks the deals and returns the operations together with the layout it used. Tests
 * filter the operations by kind and address them by index, so a change in paint order breaks them
 * even when the picture looks alike. Many expected pixels also rest on the HistoryProfile
 * defaults: one pixel per deal, scale 20 and the deal shapes switched on.
 */
#include "core/layout/GraphLayout.h"

#include "core/common/OleDate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrelon::core {
namespace {

// Width and scale stay text because the profile holds them so, which lets a case pass "x" to reach
// the path for text that is no number.
HistoryProfile profileWith(const char* width, const char* scale)
{
    HistoryProfile profile;
    profile.debugWidth = width;
    profile.debugScale = scale;
    return profile;
}

// The scroll positions and the deal count keep their defaults, so X(1) is the first place right of
// the axis and the layout has no horizontal maximum of its own. The peak is not worked out from
// the deals: a test whose height matters passes the matching value, such as 1500 for a deal of
// +500 on 1000.
GraphInputs inputsOf(int width, int height, double startDeposit = 1000.0, double maxAccount = 1000.0)
{
    GraphInputs inputs;
    inputs.imageWidth = width;
    inputs.imageHeight = height;
    inputs.startDeposit = startDeposit;
    inputs.maxAccount = maxAccount;
    // Must stay a hundredth of the start deposit, since the grid labels divide by it: 1000 gives
    // 10, and 2000 dollars then count as 200 percent before the deposit is taken off.
    inputs.onePercent = startDeposit / 100;
    return inputs;
}

// The result goes into both dollar fields, so these tests hold whichever of the two is read. A
// closeCandle of 0 makes the position one that is still open.
TPositionMarkRec deal(double dollars, double openCandle = 1, double closeCandle = 2)
{
    return TPositionMarkRec { openCandle, 1.2, closeCandle, 1.21, dollars, dollars };
}

// Picks one alternative out of the operation variant and keeps the paint order, which the index
// checks on lines and fills rely on. The items are copied, so the result outlives a picture passed
// as a temporary.
template <typename T>
std::vector<T> operationsOf(const GraphPicture& picture)
{
    std::vector<T> found;
    for (const auto& operation : picture.operations) {
        if (const T* item = std::get_if<T>(&operation))
            found.push_back(*item);
    }
    return found;
}

// Grid labels, year marks and captions are the same operation type and differ by font only.
// Without this filter the grid labels, drawn even when there are no deals, would shift the indexes
// of the other texts.
std::vector<GraphText> textsOf(const GraphPicture& picture, GraphFont font)
{
    std::vector<GraphText> texts = operationsOf<GraphText>(picture);
    std::erase_if(texts, [font](const GraphText& text) { return text.font != font; });
    return texts;
}

struct LayoutCase {
    const char* name;
    const char* width;
    const char* scale;
    double startDeposit;
    double maxAccount;
    int vertPosition;
    // yOfZero - yOfStart is the height of one start deposit and so equals the scale when that is a
    // number: 26 - 6 = 20 in the first row, 106 - 6 = 100 for the wide deals. Scrolling moves both
    // values and leaves their distance alone.
    int dealStep, halfStep, graphHeight, yOfZero, yOfStart, vertMaximum;
};

// The profile defaults (DebugWidth 1, DebugScale 20) and a start deposit of 1000: one pixel per
// deal, 1000 dollars are 20 pixels high; GraphHeight = Round(0.02 * 1000 + 6) = 26.
constexpr LayoutCase kLayoutCases[] = {
    { "profile_defaults", "1", "20", 1000, 1000, 0, 1, 1, 26, 26, 6, 1 },
    // A peak of 2500.4 gives MaxDeposit Round(2500.4) = 2501, GraphHeight Round(50.02 + 6) = 57,
    // VertScroll maximum Round(2.501) = 3.
    { "peak_rounded_up", "1", "20", 1000, 2500.4, 0, 1, 1, 57, 57, 37, 3 },
    // One vertical step moves the picture down by one start deposit: offset 26 - 1 * 0.02 * 1000.
    { "scrolled_one_step", "1", "20", 1000, 1000, 1, 1, 1, 26, 6, -14, 1 },
    // HalfStep = Round(5 / 2) = 3; DebugScale 100 on 500: 0.2 px per dollar, height Round(106) = 106.
    { "wide_deals", "5", "100", 500, 500, 0, 5, 3, 106, 106, 6, 1 },
    // A width that is no number draws like width 1.
    { "width_not_a_number", "x", "20", 1000, 1000, 0, 1, 1, 26, 26, 6, 1 },
};

class CalcGraphLayoutTest : public ::testing::TestWithParam<LayoutCase> { };

// Fractions go up to the next whole pixel or step in these rows: 56.02 becomes 57, 2.501 becomes 3
// and half of a width of 5 becomes 3. Rounding to the nearest would fail the row with the peak of
// 2500.4.
TEST_P(CalcGraphLayoutTest, ComputesTheLayoutValues)
{
    const LayoutCase& c = GetParam();
    GraphInputs inputs = inputsOf(400, 300, c.startDeposit, c.maxAccount);
    inputs.vertPosition = c.vertPosition;
    const GraphLayout layout = calcGraphLayout(inputs, profileWith(c.width, c.scale));
    EXPECT_EQ(layout.dealStep, c.dealStep);
    EXPECT_EQ(layout.halfStep, c.halfStep);
    // The left edge stays at 100 whatever the scale or deal width, leaving room for the grid
    // labels.
    EXPECT_EQ(layout.graphLeft, 100);
    EXPECT_EQ(layout.graphBottom, 260); // 300 - 40
    EXPECT_EQ(layout.graphHeight, c.graphHeight);
    EXPECT_EQ(layout.y(0), c.yOfZero);
    EXPECT_EQ(layout.y(c.startDeposit), c.yOfStart);
    EXPECT_EQ(layout.vertMaximum, c.vertMaximum);
}

// The row name becomes part of the test name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Graph, CalcGraphLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CalcGraphLayout, DealXFollowsTheScrollPosition)
{
    GraphInputs inputs = inputsOf(400, 300);
    inputs.horzPosition = 3;
    const GraphLayout layout = calcGraphLayout(inputs, profileWith("4", "20"));
    // X(n) = (n - 3) * 4 + 100 + 2
    EXPECT_EQ(layout.x(3), 102);
    EXPECT_EQ(layout.x(10), 130);
    // A deal before the scroll position gets an x left of the axis at 100, here (2 - 3) * 4 + 102
    // = 98. It is not clamped; the label panel painted later covers that area.
    EXPECT_EQ(layout.x(2), 98);
}

// An empty optional means that no deals have been counted yet, which differs from a maximum of 0.
TEST(CalcGraphLayout, HorizontalMaximumOnlyAfterCountedDeals)
{
    GraphInputs inputs = inputsOf(400, 300);
    EXPECT_FALSE(calcGraphLayout(inputs, HistoryProfile {}).horzMaximum.has_value());
    inputs.dealCount = 17;
    EXPECT_EQ(calcGraphLayout(inputs, HistoryProfile {}).horzMaximum, 17);
}

struct LabelCase {
    const char* name;
    double dollars;
    // Thousands are parted by a space, and the percentage is the gain over the start deposit:
    // 1234567 / 10 - 100 = 123356.7, written as 123357.
    const char* expected;
};

// Start deposit 1000, one percent 10: below the start deposit the percent carries "- 1".
constexpr LabelCase kLabelCases[] = {
    { "zero", 0, "0$ (-101%)" },
    { "start_deposit", 1000, "1 000$ (0%)" },
    { "two_deposits", 2000, "2 000$ (100%)" },
    { "half_deposit", 500, "500$ (-51%)" },
    { "millions", 1234567, "1 234 567$ (123357%)" },
};

class GridLabelTest : public ::testing::TestWithParam<LabelCase> { };

// For 500 dollars the label is 500 / 10 - 100 - 1 = -51, while 1000 gives exactly 0 because the
// extra 1 is taken off only below the start deposit.
TEST_P(GridLabelTest, WritesDollarsAndPercent)
{
    EXPECT_EQ(graphGridLabel(GetParam().dollars, 1000, 10), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Graph, GridLabelTest, ::testing::ValuesIn(kLabelCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BuildGraph, GridLinesAndLabelsUpToOneStepAboveThePeak)
{
    // Peak 2000: MaxDeposit + DepositStep = 3000 > g for g = 0, 1000, 2000.
    const GraphPicture picture = buildGraph(inputsOf(400, 300, 1000, 2000), HistoryProfile {}, GraphSource {});
    const auto labels = textsOf(picture, GraphFont::Label);
    // ASSERT rather than EXPECT, as a shorter list would make the indexing below read past its
    // end.
    ASSERT_EQ(labels.size(), 3U);
    EXPECT_EQ(labels[0].text, "0$ (-101%)");
    EXPECT_EQ(labels[2].text, "2 000$ (100%)");
    // GraphHeight = Round(0.02 * 2000 + 6) = 46: 0$ at 46, 2000$ at 6, label 6 pixels higher.
    EXPECT_EQ(labels[0].y, 40);
    EXPECT_EQ(labels[2].y, 0);
    EXPECT_EQ(labels[0].x, 0);
}

TEST(BuildGraph, GridLinesBelowTheAxisAreSkippedAndAboveTheTopStop)
{
    // DebugScale 200 on 1000 and a peak of 5000: GraphHeight Round(1006) = 1006; in an image 300
    // high (bottom 260) lines 0..3000 lie below the axis; 4000 at 206 and 5000 at 6 remain.
    const GraphPicture picture = buildGraph(inputsOf(400, 300, 1000, 5000), profileWith("1", "200"), GraphSource {});
    // With 0.2 pixels per dollar a line lies at 1006 - 0.2 * g, so 3000 comes to 406, under the
    // bottom at 260, and 4000 to 206. The first label kept is therefore not the one for 0 dollars.
    const auto labels = textsOf(picture, GraphFont::Label);
    ASSERT_EQ(labels.size(), 2U);
    EXPECT_EQ(labels[0].text, "4 000$ (300%)");
    EXPECT_EQ(labels[1].text, "5 000$ (400%)");
}

TEST(BuildGraph, DrawsBarsAndCurvesOfEachDeal)
{
    HistoryProfile profile = profileWith("4", "20");
    const std::vector<TPositionMarkRec> marks { deal(500), deal(-200) };
    GraphSource source;
    source.marks = marks;
    const GraphPicture picture = buildGraph(inputsOf(400, 300, 1000, 1500), profile, source);
    EXPECT_EQ(picture.dealCount, 2);
    // The inputs carry no deal count, so this maximum comes from buildGraph's own walk over the
    // marks.
    EXPECT_EQ(picture.layout.horzMaximum, 2);
    const auto lines = operationsOf<GraphLine>(picture);
    ASSERT_GE(lines.size(), 8U);
    const GraphLayout& l = picture.layout;
    // Deal 1 at X(1) = 0 * 4 + 100 + 2 = 102: its own result from the start-deposit line, ...
    EXPECT_EQ(lines[0].x1, 102);
    EXPECT_EQ(lines[0].y1, l.y(1000));
    EXPECT_EQ(lines[0].y2, l.y(1500));
    EXPECT_EQ(lines[0].width, 2);
    EXPECT_EQ(lines[0].colour, profile.gistBargainsColor);
    // ... the deposit's distance from it, HalfStep to the right, positive colour, ...
    EXPECT_EQ(lines[1].x1, 104);
    // After the first deal this bar and the deal's own bar end at the same height, both at 1500.
    // Only the second deal tells them apart: its own bar runs from 1000 to 800, while the deposit
    // stands at 1300.
    EXPECT_EQ(lines[1].y2, l.y(1500));
    EXPECT_EQ(lines[1].colour, profile.gistAccountPositiveColor);
    // ... the deposit curve from the deposit before to the one after, ...
    EXPECT_EQ(lines[2].x1, 100);
    EXPECT_EQ(lines[2].y1, l.y(1000));
    EXPECT_EQ(lines[2].x2, 104);
    EXPECT_EQ(lines[2].y2, l.y(1500));
    // ... and the maxima curve, DealStep wide.
    EXPECT_EQ(lines[3].width, 4);
    EXPECT_EQ(lines[3].colour, profile.maxAccountValueColor);
    // Deal 2 (-200) leaves the deposit at 1300, still above the start: positive colour; peak stays.
    EXPECT_EQ(lines[4].y2, l.y(800));
    EXPECT_EQ(lines[5].colour, profile.gistAccountPositiveColor);
    EXPECT_EQ(lines[7].y1, l.y(1500));
    EXPECT_EQ(lines[7].y2, l.y(1500));
}

TEST(BuildGraph, DepositBelowTheStartUsesTheNegativeColour)
{
    HistoryProfile profile;
    const std::vector<TPositionMarkRec> marks { deal(-100) };
    GraphSource source;
    source.marks = marks;
    const auto lines = operationsOf<GraphLine>(buildGraph(inputsOf(400, 300), profile, source));
    // The deal leaves 900 of the 1000 dollars. Index 1 is the deposit bar only while the deal's
    // own bar is drawn before it, as the default profile has it.
    EXPECT_EQ(lines[1].colour, profile.gistAccountNegativeColor);
}

// The deposit curve has no switch among the three turned off here, so it moves up to index 0 and
// the axis follows directly.
TEST(BuildGraph, UncheckedShapesAreNotDrawn)
{
    HistoryProfile profile;
    profile.showGistBargains = false;
    profile.showGistAccount = false;
    profile.showMaxAccountValue = false;
    const std::vector<TPositionMarkRec> marks { deal(100) };
    GraphSource source;
    source.marks = marks;
    const auto lines = operationsOf<GraphLine>(buildGraph(inputsOf(400, 300), profile, source));
    // The deposit curve, then the vertical axis.
    EXPECT_EQ(lines[0].colour, profile.accountColor);
    EXPECT_EQ(lines[1].x1, 100);
    EXPECT_EQ(lines[1].width, 2);
}

struct WalkCase {
    const char* name;
    // Vectors that own memory cannot live in a constexpr table, so the table of these cases is
    // const and filled at run time.
    std::vector<TPositionMarkRec> marks;
    int dealCount;
};

// A position still open ends the walk; a zero result is not counted; a deposit (both prices -1)
// counts as a deal.
const WalkCase kWalkCases[] = {
    { "all_closed", { deal(10), deal(-5), deal(7) }, 3 },
    { "open_position_ends_the_walk", { deal(10), deal(5, 3, 0), deal(7) }, 1 },
    { "zero_result_not_counted", { deal(10), deal(0), deal(7) }, 2 },
    { "deposit_counts", { deal(10), TPositionMarkRec { 5, -1, 5, -1, 0, 500 } }, 2 },
    { "nothing_closed", { deal(5, 3, 0) }, 0 },
};

class DealWalkTest : public ::testing::TestWithParam<WalkCase> { };

// Ending the walk and skipping a mark differ: after the open position the closed deal of 7 is not
// reached and the count stays 1, whereas after a zero result the walk goes on and the 7 makes it
// 2.
TEST_P(DealWalkTest, CountsTheDrawnDeals)
{
    GraphSource source;
    source.marks = GetParam().marks;
    EXPECT_EQ(buildGraph(inputsOf(400, 300), HistoryProfile {}, source).dealCount, GetParam().dealCount);
}

INSTANTIATE_TEST_SUITE_P(Graph, DealWalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Deals before the first one shown are still counted, so numbering does not depend on the scroll
// position. Marks past the right edge are not, so the count is 31 although there are 50 marks.
TEST(BuildGraph, StopsAtTheRightEdgeAndStartsOneBeforeTheFirstDeal)
{
    std::vector<TPositionMarkRec> marks(50, deal(10));
    GraphSource source;
    source.marks = marks;
    GraphInputs inputs = inputsOf(120, 300);
    inputs.horzPosition = 11;
    // DealStep 1: X(n) = n - 11 + 101; deals 10 ... 30 lie within x <= 120; deal 31 is counted and
    // ends the walk.
    const GraphPicture picture = buildGraph(inputs, HistoryProfile {}, source);
    EXPECT_EQ(picture.dealCount, 31);
    const auto lines = operationsOf<GraphLine>(picture);
    EXPECT_EQ(lines.front().x1, 100); // deal 10 at X(10) = 100
}

TEST(BuildGraph, YearMarksAlternateTheirHeight)
{
    // Three deals of 2008, then two of 2009, then one of 2010.
    std::vector<TCandleRec> candles(7);
    // Candles are numbered from 1, so entry 0 only fills the unused place and is not encoded as a
    // date.
    const int years[] = { 0, 2008, 2008, 2008, 2009, 2009, 2010 };
    for (int i = 1; i <= 6; ++i)
        candles[static_cast<std::size_t>(i)].date = *encodeDate(years[i], 6, 1);
    std::vector<TPositionMarkRec> marks;
    // Opening and closing on the same candle gives the deal one year, whichever end is used for
    // the mark.
    for (int i = 1; i <= 6; ++i)
        marks.push_back(deal(10, i, i));
    GraphSource source;
    source.marks = marks;
    source.candles = candles;
    const GraphPicture picture = buildGraph(inputsOf(400, 300), profileWith("10", "20"), source);
    const auto years_ = textsOf(picture, GraphFont::Year);
    ASSERT_EQ(years_.size(), 2U);
    const GraphLayout& l = picture.layout;
    // 2009 is odd: the tall mark at deal 4, label at x - Round(10 * 1.5 + 7) and bottom + 25.
    EXPECT_EQ(years_[0].text, "2009");
    // 22 is Round(10 * 1.5 + 7). With X(4) = 3 * 10 + 100 + 5 = 135 the label starts at 113.
    EXPECT_EQ(years_[0].x, l.x(4) - 22);
    EXPECT_EQ(years_[0].y, 260 + 25);
    EXPECT_EQ(years_[0].size, 16); // DealStep + 6
    EXPECT_EQ(years_[1].text, "2010");
    EXPECT_EQ(years_[1].y, 260 + 9);
    const auto lines = operationsOf<GraphLine>(picture);
    // A year mark starts at the top of the image. Testing y1 == 0 separates it from deal 4's
    // result bar, which has the same x but starts at the start-deposit line, y = 6.
    const auto mark = std::find_if(lines.begin(), lines.end(),
                                   [&](const GraphLine& line) { return line.x1 == l.x(4) && line.y1 == 0; });
    ASSERT_NE(mark, lines.end());
    EXPECT_EQ(mark->y2, 260 + 24);
}

// A mark needs an earlier deal to compare years with. Scrolled to 3, the walk considers deal 2
// first and has nothing before it; scrolled to 1, deal 1 sets 2008 and deal 2 then gets the mark
// for 2009.
TEST(BuildGraph, TheFirstDealShownNeverCarriesAYearMark)
{
    std::vector<TCandleRec> candles(3);
    candles[1].date = *encodeDate(2008, 12, 30);
    candles[2].date = *encodeDate(2009, 1, 5);
    const std::vector<TPositionMarkRec> marks { deal(10, 1, 1), deal(10, 2, 2) };
    GraphSource source;
    source.marks = marks;
    source.candles = candles;
    GraphInputs inputs = inputsOf(400, 300);
    // With FirstDeal 3 the first considered deal is deal 2 (n >= FirstDeal - 1): it only sets the year.
    inputs.horzPosition = 3;
    EXPECT_TRUE(textsOf(buildGraph(inputs, HistoryProfile {}, source), GraphFont::Year).empty());
    inputs.horzPosition = 1;
    EXPECT_EQ(textsOf(buildGraph(inputs, HistoryProfile {}, source), GraphFont::Year).size(), 1U);
}

// Values are ten times the number, so a caption such as "P2 = 20" shows which row it came from.
std::vector<GraphParameter> parameters(int count)
{
    std::vector<GraphParameter> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({ "P" + std::to_string(i), "Параметр " + std::to_string(i), std::to_string(i * 10), "1" });
    return rows;
}

struct CaptionCase {
    const char* name;
    // Held as text like the width and scale, so the empty string and "x" are possible settings;
    // both give no captions.
    const char* showFpCount;
    int imageHeight;
    int parameterCount;
    std::size_t captions;
};

// GraphBottom 160 in an image 200 high: 7 * 18 = 126 <= 139 fits, 8 * 18 = 144 > 139 does not.
const CaptionCase kCaptionCases[] = {
    { "count_zero", "0", 300, 5, 0 },
    { "count_empty", "", 300, 5, 0 },
    { "fewer_parameters_than_count", "5", 300, 3, 3 },
    { "count_limits", "2", 300, 5, 2 },
    { "seven_fit_in_200_pixels", "10", 200, 10, 7 },
    { "text_above_zero_but_no_number", "x", 300, 5, 0 },
};

class CaptionSlotTest : public ::testing::TestWithParam<CaptionCase> { };

// Three limits apply and the smallest wins: the count asked for, the parameters present and the
// slots that fit above the bottom. Of ten parameters in an image 200 high, the seventh caption at
// y = 126 is the last.
TEST_P(CaptionSlotTest, PlacesCaptionsInSlots)
{
    const CaptionCase& c = GetParam();
    HistoryProfile profile;
    profile.showFpCount = c.showFpCount;
    GraphSource source;
    source.parameters = parameters(c.parameterCount);
    const auto captions = textsOf(buildGraph(inputsOf(400, c.imageHeight), profile, source), GraphFont::Caption);
    ASSERT_EQ(captions.size(), c.captions);
    // Slots start at 18, not 0, and follow without gaps.
    for (std::size_t i = 0; i < captions.size(); ++i)
        EXPECT_EQ(captions[i].y, static_cast<int>(i + 1) * 18);
}

INSTANTIATE_TEST_SUITE_P(Graph, CaptionSlotTest, ::testing::ValuesIn(kCaptionCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BuildGraph, CaptionTextPlaceAndStyle)
{
    HistoryProfile profile;
    profile.showFpColor = 255;
    GraphSource source;
    source.parameters = { { "Period", "Период средней", "14", "1" } };
    auto captions = textsOf(buildGraph(inputsOf(400, 300), profile, source), GraphFont::Caption);
    ASSERT_EQ(captions.size(), 1U);
    EXPECT_EQ(captions[0].text, "Period = 14");
    // Right-aligned by an estimate of 10 pixels a character plus a margin of 10: "Period = 14" has
    // 11 characters, so it starts at 280.
    EXPECT_EQ(captions[0].x, 400 - 10 * 11 - 10);
    EXPECT_TRUE(captions[0].bold);
    EXPECT_EQ(captions[0].size, 13);
    EXPECT_EQ(captions[0].colour, 255);
    // The description, counted in characters (not bytes): 19 characters; a narrow image keeps x >= 110.
    profile.showFpType = 1;
    captions = textsOf(buildGraph(inputsOf(400, 300), profile, source), GraphFont::Caption);
    EXPECT_EQ(captions[0].text, "Период средней = 14");
    // In UTF-8 this text takes 32 bytes. Counting those would give 400 - 320 - 10 = 70, which the
    // lower limit would raise to 110 instead of 200.
    EXPECT_EQ(captions[0].x, 400 - 190 - 10);
    captions = textsOf(buildGraph(inputsOf(250, 300), profile, source), GraphFont::Caption);
    // 250 - 190 - 10 = 50 would fall on the label panel, which ends at 100, so the limit of 110
    // applies and the text may run past the right edge.
    EXPECT_EQ(captions[0].x, 110);
}

TEST(BuildGraph, OptimisationLeavesOutFixedParameters)
{
    GraphSource source;
    source.parameters = parameters(3);
    // A test value of "0" marks the parameter as fixed. It is left out only while optimising is
    // set, so both settings are needed here.
    source.parameters[0].test = "0";
    source.optimising = true;
    const auto captions = textsOf(buildGraph(inputsOf(400, 300), HistoryProfile {}, source), GraphFont::Caption);
    ASSERT_EQ(captions.size(), 2U);
    EXPECT_EQ(captions[0].text, "P2 = 20");
    // The parameter left out uses up no slot: P2 moves up to the first one.
    EXPECT_EQ(captions[0].y, 18);
}

// Operations are painted in list order, so the two fills must follow the deals. They cover what
// the deals draw left of the axis or below the bottom, such as the deal before the first one
// shown.
TEST(BuildGraph, LabelPanelAndStripArePaintedOverTheDeals)
{
    const std::vector<TPositionMarkRec> marks { deal(10) };
    GraphSource source;
    source.marks = marks;
    source.background = 0xE1FFFF;
    const GraphPicture picture = buildGraph(inputsOf(400, 300), HistoryProfile {}, source);
    const auto fills = operationsOf<GraphFill>(picture);
    ASSERT_EQ(fills.size(), 2U);
    // The panel takes the full image height of 300, while the strip starts at the graph's bottom,
    // 300 - 40 = 260.
    EXPECT_EQ(fills[0].right, 100);
    EXPECT_EQ(fills[0].bottom, 300);
    EXPECT_EQ(fills[1].top, 260);
    EXPECT_EQ(fills[1].colour, 0xE1FFFF);
    // The deal's shapes come before the panel.
    EXPECT_TRUE(std::holds_alternative<GraphLine>(picture.operations.front()));
}

} // namespace
} // namespace kestrelon::core
