#include "core/layout/ChartView.h"

#include "core/common/OleDate.h"
#include "core/history/Chart.h"
#include "core/layout/ChartReadout.h"
#include "core/layout/LayoutTestCharts.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrelon::core;

namespace {

// n daily candles around 1.3000 (candle i opens at 1.3 + i / 10000, rises 2 pips, range 6 pips).
void setSeries(Chart& chart, int n)
{
    kestrelon::core::testing::setDailySeries(chart, n, [](int i) {
        const double open = 1.3 + i / 10000.0;
        return kestrelon::core::testing::OpenClose { open, open + 0.0002, 0.0002 };
    });
    chart.candle(0).volume = 0;
    for (int i = 1; i <= n; ++i)
        chart.candle(i).volume = 10 * i;
}

struct Counting {
    int repaints = 0;
    std::vector<std::string> errors;
    ChartView::Hooks hooks()
    {
        ChartView::Hooks h;
        h.repaint = [this] { ++repaints; };
        h.error = [this](const std::string& message) { errors.push_back(message); };
        return h;
    }
};

// A 600 x 300 picture at scale 100: (600 - 48) / 9 = 61.3 candles in view.
class ChartViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setSeries(chart, 500);
        chart.window.vertAutoCorrect = false;
        view = std::make_unique<ChartView>(chart);
        view->setHooks(counting.hooks());
        view->resize(600, 300);
    }
    Chart chart;
    Counting counting;
    std::unique_ptr<ChartView> view;
};

TEST_F(ChartViewTest, ScrollBarsFireOnlyWhenThePositionChanges)
{
    counting.repaints = 0;
    view->setHorzScroll(100);
    EXPECT_EQ(view->horzScroll().position, 100);
    EXPECT_EQ(counting.repaints, 1);
    view->setHorzScroll(100);
    EXPECT_EQ(counting.repaints, 1);
    view->setHorzScroll(100000); // clamped to Cnt
    EXPECT_EQ(view->horzScroll().position, 500);
    view->setHorzScroll(-5);
    EXPECT_EQ(view->horzScroll().position, 1);
    view->setVertScroll(7000); // clamped to 5000
    EXPECT_EQ(view->vertScroll().position, 5000);
    EXPECT_EQ(counting.repaints, 4);
    // The chart's window keys follow the view, so a desktop save writes them.
    EXPECT_EQ(chart.window.horzScroll, 1);
    EXPECT_EQ(chart.window.vertScroll, 5000);
}

TEST_F(ChartViewTest, PositionChartBringsTheCurrentCandleToTheMiddle)
{
    chart.num = 300;
    view->positionChart(false, true);
    // rightmost = Round(552 / 9 + 1) = 63; half = 31; 300 - 31 = 269.
    EXPECT_EQ(view->horzScroll().position, 269);
}

TEST_F(ChartViewTest, SteppingRightOfTheMiddleScrollsOneCandle)
{
    view->setHorzScroll(269);
    // rightmost = Round(61.33 + 269) = 331; half = 31: candles above 300 lie right of the middle.
    chart.num = 310;
    view->positionChart(true, true);
    EXPECT_EQ(view->horzScroll().position, 270);
    chart.num = 311;
    view->positionChart(true, true);
    EXPECT_EQ(view->horzScroll().position, 271);
}

TEST_F(ChartViewTest, SteppingInTheLeftHalfOrOffTheRightEdgeRecentres)
{
    view->setHorzScroll(269);
    chart.num = 280; // left half: brought to the middle
    view->positionChart(true, true);
    EXPECT_EQ(view->horzScroll().position, 280 - 31);
    view->setHorzScroll(100);
    chart.num = 400; // off the right edge
    view->positionChart(true, true);
    EXPECT_EQ(view->horzScroll().position, 400 - 31);
}

TEST_F(ChartViewTest, PositionChartCorrectsTheVerticalOnlyWhenTheCandlesAreOff)
{
    chart.num = 300;
    view->positionChart(false, true);
    // hi/lo of candles 300 ... 302 (target + 2, three candles): 1.3306 and 1.3298; their middle
    // 1.3302 comes to mid-height: (83340 - 141.5 - 16666.67 x 1.3302) / 16666.67 / 0.001 = 3662.
    EXPECT_EQ(view->vertScroll().position, 3662);
    const Result<ChartLayout> layout = view->calcLayout();
    ASSERT_TRUE(layout.ok());
    // The position is a whole number of grid steps (16.67 pixels), rounded up.
    EXPECT_NEAR(layout->priceY(1.3302), 283 / 2.0, 17);
    // A candle still in view leaves the vertical position alone.
    view->setVertScroll(3660);
    chart.num = 301;
    view->positionChart(true, true);
    EXPECT_EQ(view->vertScroll().position, 3660);
}

TEST_F(ChartViewTest, AutoCorrectionThroughTheToggleAndThroughTheAction)
{
    chart.num = 300;
    view->positionChart(false, true);
    view->setVertScroll(100);           // the candles far below the view
    view->vertAutoCorrectClicked(true); // the toggle: switching on corrects at once
    EXPECT_EQ(view->vertScroll().position, 3662);
    view->setVertScroll(100);
    view->vertAutoCorrectClicked(false); // switching off only repaints
    EXPECT_EQ(view->vertScroll().position, 100);
    // The action decides on the state before the switch: on only repaints, off corrects once.
    view->vertAutoCorrectAction(true);
    EXPECT_EQ(view->vertScroll().position, 100);
    EXPECT_TRUE(view->vertAutoCorrect());
    view->vertAutoCorrectAction(false);
    EXPECT_EQ(view->vertScroll().position, 3662);
    EXPECT_FALSE(view->vertAutoCorrect());
}

TEST_F(ChartViewTest, HorizontalScrollWithAutoCorrectionFollowsTheView)
{
    view->vertAutoCorrectClicked(true);
    view->setVertScroll(100); // VertScroll only repaints
    view->setHorzScroll(50);
    // The centre candle Round(62 / 2) + 50 = 81 and its neighbours come into view vertically.
    const Result<ChartLayout> layout = view->calcLayout();
    ASSERT_TRUE(layout.ok());
    const double middle = (chart.candle(83).high + chart.candle(81).low) / 2;
    EXPECT_NEAR(layout->priceY(middle), 141, 17);
}

TEST_F(ChartViewTest, NoAutoCorrectionWhileDragging)
{
    view->vertAutoCorrectClicked(true);
    view->setVertScroll(100);
    view->mouseDown(300, 150);
    const DateTimeFormat dates;
    view->mouseMove(275, 150, dates); // 25 pixels left: + Round(2.5) = 3
    EXPECT_EQ(view->vertScroll().position, 100);
    const int horz = view->horzScroll().position;
    view->mouseMove(277, 150, dates); // 2 pixels right: - 1
    EXPECT_EQ(view->horzScroll().position, horz - 1);
    view->mouseMove(277, 120, dates); // 30 up: VertScroll + 2
    EXPECT_EQ(view->vertScroll().position, 102);
    view->mouseMove(278, 121, dates); // 1 pixel: nothing
    EXPECT_EQ(view->vertScroll().position, 102);
    EXPECT_EQ(view->horzScroll().position, horz - 1);
    view->mouseUp();
    EXPECT_FALSE(view->dragging());
}

TEST_F(ChartViewTest, ScaleControls)
{
    view->scaleClicked(250);
    EXPECT_EQ(view->scaleText(), "250");
    EXPECT_EQ(view->calcLayout()->bodyWidth, 18);
    view->scaleTextChanged("0"); // compares below "1": ignored until CalcLayout resets it
    EXPECT_EQ(view->upDownScale(), 250);
    EXPECT_EQ(view->calcLayout()->scale, 250);
    EXPECT_EQ(view->scaleText(), "250");
    view->scaleTextChanged("120");
    EXPECT_EQ(view->upDownScale(), 120);
    view->stepRatesClicked(2);
    EXPECT_EQ(view->stepRatesText(), "0.002");
    EXPECT_EQ(view->calcLayout()->vertScrollMax, 2500);
    view->ratesDelimClicked(0);
    EXPECT_EQ(view->ratesDelimText(), "0");
    EXPECT_DOUBLE_EQ(view->calcLayout()->pixelsPerPrice, 120 / 0.002);
    EXPECT_TRUE(counting.errors.empty());
}

TEST_F(ChartViewTest, APastedScaleThatIsNoNumberEndsTheOperation)
{
    view->scaleTextChanged("1x");
    ASSERT_EQ(counting.errors.size(), 1u);
    EXPECT_FALSE(view->calcLayout().ok());
    const int before = view->horzScroll().position;
    chart.num = 400;
    view->positionChart(false, true);
    EXPECT_EQ(view->horzScroll().position, before);
    EXPECT_EQ(counting.errors.size(), 2u);
}

TEST_F(ChartViewTest, ASmallerVerticalRangePullsThePositionIn)
{
    view->setVertScroll(3700);
    view->stepRatesClicked(2); // the next CalcLayout makes the range 0 ... 2500
    ASSERT_TRUE(view->calcLayout().ok());
    EXPECT_EQ(view->vertScroll().position, 2500);
    EXPECT_EQ(view->vertScroll().maximum, 2500);
}

TEST_F(ChartViewTest, ReadoutShowsTheCandleAndReshowsOnlyOnANewOne)
{
    view->setHorzScroll(20);
    view->setVertScroll(3660);
    const DateTimeFormat dates;
    ChartView::Readout first = view->mouseMove(46 + 8, 100, dates);
    EXPECT_TRUE(first.hint);
    EXPECT_TRUE(first.reshow);
    EXPECT_EQ(first.candle, 20);
    ChartView::Readout same = view->mouseMove(46 + 5, 120, dates);
    EXPECT_TRUE(same.hint);
    EXPECT_FALSE(same.reshow);
    EXPECT_NE(same.text, first.text); // the price line follows the mouse
    ChartView::Readout next = view->mouseMove(46 + 9, 100, dates);
    EXPECT_EQ(next.candle, 21);
    EXPECT_TRUE(next.reshow);
    EXPECT_FALSE(view->mouseMove(46, 100, dates).hint);  // on the margin
    EXPECT_FALSE(view->mouseMove(100, 283, dates).hint); // on the time axis
    EXPECT_FALSE(view->mouseMove(600, 100, dates).hint); // the right edge
}

TEST(ChartReadout, LinesOfTheHint)
{
    Chart chart;
    setSeries(chart, 40);
    const ChartLayout layout = calcLayout({ 100, 1, 5, 1, 3690 }, 600, 300, "EUR/USD");
    const std::vector<std::string> lines = readoutLines(chart, layout, 25, 100, DateTimeFormat());
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "Дата 26.01.2023");
    EXPECT_EQ(lines[1], "Время 00:00:00");
    // (YOffset - 101) / PixelsPerPrice = (21840 - 101) / 16666.67 = 1.30434 -> 1.3043
    EXPECT_EQ(lines[2], "Цена 1.3043");
    EXPECT_EQ(lines[3], "______________");
    EXPECT_EQ(lines[4], "Open 1.3025");
    EXPECT_EQ(lines[5], "High 1.3029");
    EXPECT_EQ(lines[6], "Low 1.3023");
    EXPECT_EQ(lines[7], "Close 1.3027");
    EXPECT_EQ(lines[8], "Volume 250");
    EXPECT_EQ(lines[9], "______________");
    EXPECT_EQ(lines[10].rfind("Код ", 0), 0u);
    EXPECT_EQ(lines[11].rfind("Тип ", 0), 0u);
    EXPECT_EQ(lines[12].rfind("Тело ", 0), 0u);
    EXPECT_EQ(lines[13].rfind("Верхняя тень ", 0), 0u);
    EXPECT_EQ(lines[14].rfind("Нижняя тень ", 0), 0u);
    EXPECT_EQ(lines[15], "______________");
    EXPECT_EQ(lines[16].rfind("Сигналы ", 0), 0u);
    // All candles have the same shape: white (64), so the type is 1.
    EXPECT_EQ(lines[11], "Тип 1");
    const std::string text = readoutText(chart, layout, 25, 100, DateTimeFormat());
    EXPECT_EQ(text.rfind("Дата 26.01.2023\r\nВремя 00:00:00\r\n", 0), 0u);
    EXPECT_NE(text.back(), '\n');
}

TEST(ChartReadout, CandleUnderTheMouseStopsAtTheLastCandle)
{
    const ChartLayout layout = calcLayout({ 100, 1, 5, 1, 0 }, 600, 300, "EUR/USD");
    EXPECT_EQ(readoutCandle(layout, 47, 10, 30), 1);               // the first candle
    EXPECT_EQ(readoutCandle(layout, 46 + 9 * 29 + 1, 10, 30), 30); // the last
    EXPECT_FALSE(readoutCandle(layout, 46 + 9 * 30 + 1, 10, 30).has_value());
    EXPECT_FALSE(readoutCandle(layout, 100, -1, 30).has_value());
}

} // namespace

namespace {

TEST(ChartViewKeys, ARestoreWritesTheKeysAfterTheViewExists)
{
    Chart chart;
    setSeries(chart, 100);
    ChartView view(chart);
    view.resize(600, 300);
    // A desktop restore writes the keys while the window is already there ...
    chart.window.scale = 250;
    chart.window.stepRates = 2;
    chart.window.horzScroll = 40;
    // ... and a change of the view's own keeps the others.
    view.setVertScroll(3000);
    EXPECT_EQ(chart.window.vertScroll, 3000);
    EXPECT_EQ(chart.window.scale, 250);
    EXPECT_EQ(chart.window.stepRates, 2);
    view.reload();
    EXPECT_EQ(view.upDownScale(), 250);
    EXPECT_EQ(view.scaleText(), "250");
    EXPECT_EQ(view.stepRates(), 2);
    EXPECT_EQ(view.horzScroll().position, 40);
}

} // namespace
