/*
 * Turns a chart and its computed layout into a flat list of drawing operations. buildChartScene
 * copies the picture's size, background and layout into the scene and, when there is something to
 * draw, runs a SceneBuilder over it. The builder works like a canvas with a current pen and pen
 * position, and its passes append items that copy this state. Later items cover earlier ones, so
 * the order of the passes in build is part of the picture. candleGeometry supplies the pixel
 * positions for ordinary and background candles alike.
 */
#include "core/layout/ChartScene.h"

#include "core/common/NumberFormat.h"
#include "core/common/Rounding.h"
#include "core/history/CandleParams.h"
#include "core/history/Chart.h"
#include "core/history/PeriodConversion.h"
#include "core/history/Periods.h"
#include "core/trading/PriceRules.h"

#include <algorithm>
#include <cmath>

namespace kestrelon::core {

namespace {

// The limit is applied to the 64-bit value before the cast, so a huge or far-off value ends at
// kFarAway instead of being cut to a meaningless int.
int rounded(double value)
{
    return static_cast<int>(std::clamp<std::int64_t>(roundUp(value), -ChartLayout::kFarAway, ChartLayout::kFarAway));
}

// The profile keeps pen widths as text, so each use passes through widthValue to become a number.
int width(const std::string& text)
{
    return static_cast<int>(HistoryProfile::widthValue(text));
}

// Script line types arrive as doubles: 2 becomes Dot, while -1 or 7 falls outside the enum and
// becomes Solid. The bound 6 is InsideFrame and has to follow the enum if styles are added.
PenStyle penStyleOf(double lineType)
{
    const std::int64_t style = roundUp(lineType);
    return style >= 0 && style <= 6 ? static_cast<PenStyle>(style) : PenStyle::Solid;
}

// Holds references to the chart, layout, options and scene, so it may live only as long as they
// do; it is made for one call of build.
class SceneBuilder {
public:
    SceneBuilder(const Chart& chart, const ChartLayout& layout, const ChartSceneOptions& options, ChartScene& scene)
        : m_chart(chart), m_layout(layout), m_options(options), m_profile(chart.profile), m_scene(scene)
    {
    }

    void build()
    {
        m_scene.items.reserve(1024);
        // Worked out once, because priceGrid and priceLabels both walk this list and so put each
        // label beside its own line.
        m_grid = gridPrices(m_layout);
        clip(SceneItem::Kind::ClipToPlot);
        priceGrid();
        separators();
        candlesAndLayers();
        if (m_profile.showOrders)
            orderMarks();
        m_pen = ScenePen {};
        if (m_profile.showPositions)
            positionMarks();
        m_pen = ScenePen {};
        // The price column, the date strip and the caption are not part of the plot, so the clip
        // has to end before they are drawn.
        clip(SceneItem::Kind::ClipOff);
        priceLabels();
        // This strip starts at x 0 and comes after the price labels, so it wipes whatever part of
        // a label hangs below the plot. The date labels lie on the strip and must follow it.
        fill(0, m_layout.plotBottom, m_layout.width, m_layout.height);
        text(m_layout.leftMargin + 1, -1, "Торговая система - " + m_chart.scriptFileName, SceneFont::SansSerif, 8,
             chart_colour::kBlue, m_options.background);
        dateLabels();
        axes();
    }

private:
    // Drawing operations.
    void clip(SceneItem::Kind kind)
    {
        SceneItem item;
        item.kind = kind;
        m_scene.items.push_back(std::move(item));
    }
    // Adds no item; it only sets where the next lineTo starts.
    void moveTo(int x, int y)
    {
        m_x = x;
        m_y = y;
    }
    // The item takes a copy of the current pen, so later changes to m_pen leave it alone. The end
    // point becomes the start of the next line.
    void lineTo(int x, int y)
    {
        SceneItem item;
        item.kind = SceneItem::Kind::Line;
        item.x1 = m_x;
        item.y1 = m_y;
        item.x2 = x;
        item.y2 = y;
        item.pen = m_pen;
        m_scene.items.push_back(std::move(item));
        moveTo(x, y);
    }
    void line(int x1, int y1, int x2, int y2)
    {
        moveTo(x1, y1);
        lineTo(x2, y2);
    }
    // The outline uses the current pen, so m_pen must be set before the call; only the inside is
    // given by the arguments.
    void rectangle(int left, int top, int right, int bottom, SceneBrush brush, std::int64_t brushColour)
    {
        SceneItem item;
        item.kind = SceneItem::Kind::Rectangle;
        item.x1 = left;
        item.y1 = top;
        item.x2 = right;
        item.y2 = bottom;
        item.pen = m_pen;
        item.brush = brush;
        item.brushColour = brushColour;
        m_scene.items.push_back(std::move(item));
    }
    void fill(int left, int top, int right, int bottom)
    {
        SceneItem item;
        item.kind = SceneItem::Kind::Fill;
        item.x1 = left;
        item.y1 = top;
        item.x2 = right;
        item.y2 = bottom;
        item.brushColour = m_options.background;
        m_scene.items.push_back(std::move(item));
    }
    void text(int x, int y, std::string content, SceneFont font, int size, std::int64_t colour, std::int64_t brush)
    {
        SceneItem item;
        item.kind = SceneItem::Kind::Text;
        item.x1 = x;
        item.y1 = y;
        item.text = std::move(content);
        item.font = font;
        item.fontSize = size;
        item.textColour = colour;
        item.brushColour = brush;
        m_scene.items.push_back(std::move(item));
    }

    // Step 4: the dotted price grid from LeftMargin to the right edge.
    void priceGrid()
    {
        m_pen = ScenePen { chart_colour::kMedGray, 1, PenStyle::Dot };
        for (const GridPrice& grid : m_grid)
            line(m_layout.leftMargin, grid.y, m_layout.width, grid.y);
    }

    // Shared by separators and dateLabels, which keeps every date label under a dotted line.
    bool separatorAt(int i) const { return isSeparator(m_chart.period, m_chart.candles(), m_chart.minCandle(), i); }

    // Step 5: dotted lines through the centres of the candles that start a date group.
    void separators()
    {
        for (int i = m_layout.firstVisible; i <= m_chart.cnt(); ++i) {
            if (!separatorAt(i))
                continue;
            const int x = m_layout.candleCentre(i);
            // Centres move right as i grows, so once one separator is past the edge the later ones
            // are too.
            if (x > m_layout.width)
                break;
            // The line is given the full picture height, and the plot clip cuts it off at the
            // bottom of the plot.
            line(x, 0, x, m_layout.height);
        }
    }

    // Step 6: from the first candle of the background candle cut by the left edge, every candle
    // with its background candle (drawn where that one starts) and its layers.
    void candlesAndLayers()
    {
        const bool background = !m_chart.bgPeriod.empty();
        int start = m_layout.firstVisible;
        // A background candle is drawn only when the loop reaches its first candle, so the loop
        // has to start there. If candles 41 to 44 form one and 43 is the first visible, start
        // becomes 41; starting at 43 would lose it.
        if (background) {
            const PeriodBucket bucket = bucketOf(m_layout.firstVisible);
            if (bucket.located && bucket.first > 0)
                start = bucket.first;
        }
        const int candleWidth = width(m_profile.candleWidth);
        // Starting no lower than candle 1 means that the look back to i - 1 in layers goes no
        // lower than 0.
        for (int i = std::max(1, start); i <= m_chart.cnt(); ++i) {
            if (m_layout.candleLeft(i) > m_layout.width)
                break;
            // Drawn at its first candle and before that candle itself, the background candle lies
            // behind all the candles it covers.
            if (background) {
                const PeriodBucket bucket = bucketOf(i);
                if (bucket.located && bucket.first == i && bucket.count > 0)
                    drawCandle(bucket.last, bucket.count, true);
            }
            m_pen = ScenePen { m_pen.colour, candleWidth, PenStyle::Solid };
            if (m_profile.showCandles)
                drawCandle(i, 1, false);
            // Layers come after the candle so that they lie on top of it, and they are drawn even
            // when the candles are switched off.
            layers(i);
        }
    }

    // Only the bucket is kept from the result: whether candle i was located in a background period
    // and which candles that period covers.
    PeriodBucket bucketOf(int i) const { return periodCandle(m_chart, i, m_chart.bgPeriod, 0, 0).bucket; }

    // Draws the candle made of count candles ending at last. Pixel y grows downwards, so yOpen >
    // yClose means a rising candle: open at 120 and close at 80 has the close above. The
    // comparison is made on pixels, so an open and a close that fall on the same pixel are drawn
    // as a flat dash even if the prices differ slightly.
    void drawCandle(int last, int count, bool background)
    {
        const CandleGeometry g = candleGeometry(m_chart, m_layout, last, count);
        const std::int64_t scriptColour = background ? -1 : roundUp(m_chart.candle(last).candleColor);
        // A candleColor of -1 means that no colour was set for the candle. Background candles
        // ignore the script colour, since it belongs to a single candle.
        const bool hasScriptColour = !background && m_chart.candle(last).candleColor != -1;
        m_pen.width = width(background ? m_profile.bgCandleWidth : m_profile.candleWidth);
        m_pen.style = PenStyle::Solid;
        // A script colour wins over the profile colours. Without one, a flat candle takes the
        // black colour together with the falling ones.
        if (background)
            m_pen.colour = g.yOpen > g.yClose ? m_profile.bgWhiteColor : m_profile.bgBlackColor;
        else if (hasScriptColour)
            m_pen.colour = scriptColour;
        else
            m_pen.colour = g.yOpen > g.yClose ? m_profile.whiteColor : m_profile.blackColor;
        const int xw = g.left + g.half;
        // The two shadows stop at the upper and lower edge of the body instead of crossing it,
        // because a line through the middle would show inside the hollow body of a rising
        // background candle.
        if (g.yOpen < g.yClose) {
            line(xw, g.yHigh, xw, g.yOpen);
            line(xw, g.yClose, xw, g.yLow);
        } else {
            line(xw, g.yHigh, xw, g.yClose);
            line(xw, g.yOpen, xw, g.yLow);
        }
        // The right edge is exclusive: with left 100 and half 3 the body covers 101 to 105 and the
        // shadow stands at 103, its middle.
        const int right = g.left + 2 * g.half;
        // A rectangle with equal top and bottom would have no height, so a flat body is drawn as a
        // line.
        if (g.yOpen == g.yClose)
            line(g.left + 1, g.yOpen, right, g.yOpen);
        if (g.yOpen < g.yClose) {
            if (background)
                rectangle(g.left + 1, g.yOpen, right, g.yClose, SceneBrush::DiagonalCross, m_profile.bgBlackColor);
            else
                rectangle(g.left + 1, g.yOpen, right, g.yClose, SceneBrush::Solid,
                          hasScriptColour ? scriptColour : m_profile.blackColor);
        } else if (g.yOpen > g.yClose) {
            // The hollow body lets the grid show through, while an ordinary rising candle is
            // filled with the background colour and hides what lies behind it. A script colour
            // therefore shows only in the outline and shadows of a rising candle.
            if (background)
                rectangle(g.left + 1, g.yClose, right, g.yOpen, SceneBrush::Hollow, 0);
            else
                rectangle(g.left + 1, g.yClose, right, g.yOpen, SceneBrush::Solid, m_options.background);
        }
    }

    // The layers of candle i: a connecting line from the previous candle's point, a stub from
    // the candle's left edge, or a dash of draw-type body widths centred on the candle.
    void layers(int i)
    {
        // The chart's own count is limited to kMaxLayers, so j never asks for a layer beyond that
        // number.
        const int count = std::min(m_chart.layersCount, kMaxLayers);
        const int centre = m_layout.candleCentre(i);
        for (int j = 1; j <= count; ++j) {
            const double rate = m_chart.layerValue(i, j, LayerAttribute::Rate);
            // A rate of 0 or less means that the layer has no point at this candle; written this
            // way, the test also skips a NaN.
            if (!(rate > 0))
                continue;
            const double drawType = m_chart.layerValue(i, j, LayerAttribute::DrawType);
            m_pen.width = rounded(m_chart.layerValue(i, j, LayerAttribute::Width));
            m_pen.colour = roundUp(m_chart.layerValue(i, j, LayerAttribute::Color));
            m_pen.style = penStyleOf(m_chart.layerValue(i, j, LayerAttribute::LineType));
            const int y = m_layout.priceY(rate);
            const double previousRate = m_chart.layerValue(i - 1, j, LayerAttribute::Rate);
            // The points are joined only if the previous candle has a rate and both candles have
            // draw type 0. Otherwise the line starts at the left edge of this candle, so a gap in
            // the layer stays a gap.
            if (previousRate > 0 && m_chart.layerValue(i - 1, j, LayerAttribute::DrawType) == 0 && drawType == 0)
                moveTo(m_layout.candleCentre(i - 1), m_layout.priceY(previousRate));
            else
                moveTo(m_layout.candleLeft(i), y);
            // A dash replaces the start chosen above. With draw type 2 and a body width of 6 it
            // runs from centre - 6 to centre + 6, two bodies wide.
            if (roundUp(drawType) != 0) {
                moveTo(centre - rounded(drawType * m_layout.bodyWidth / 2), y);
                lineTo(centre + rounded(m_layout.bodyWidth * drawType / 2), y);
            } else {
                lineTo(centre, y);
            }
        }
    }

    // Step 7: each order mark spans its candle and the next; an order that stays at one price over
    // consecutive candles shows as one bracket with ticks at its two ends and one label.
    void orderMarks()
    {
        const std::vector<TOrderMarkRec>& marks = m_chart.orderMarks();
        const int tick = rounded(m_layout.bodyWidth / 3.0);
        m_pen.width = width(m_profile.orderWidth);
        m_pen.style = PenStyle::Solid;
        for (std::size_t j = 0; j < marks.size(); ++j) {
            const TOrderMarkRec& mark = marks[j];
            // A mark reaches into the next candle, so one that starts a little left of the picture
            // can still be partly visible; the margin of two candles keeps it.
            if (mark.candle < m_layout.firstVisible - 2)
                continue;
            const int x1 = m_layout.markColumn(mark.candle);
            // Ending the loop here relies on the marks being sorted by candle, as do the two
            // neighbour searches below.
            if (x1 > m_layout.width)
                break;
            m_pen.colour = mark.waiting == 1 ? m_profile.exOrderColor : m_profile.orderColor;
            // The line ends at the right edge of the next candle's body, so marks on consecutive
            // candles overlap and look like one line.
            const int x2 = m_layout.markColumn(mark.candle + 1) + m_layout.bodyWidth;
            const int y = m_layout.priceY(mark.rate);
            line(x1, y, x2, y);
            // Marks at one price on candles 10, 11 and 12 give three lines, but the left tick and
            // the label appear only at 10 and the right tick only after 12.
            if (!samePriceBefore(marks, j)) {
                line(x1, y - tick, x1, y + tick);
                if (m_profile.showOrdersSign)
                    text(x1 + 4, y + 3, formatFloat("0", mark.orderNumber) + ": " + formatFloat("0", mark.lot),
                         SceneFont::Serif, 6, chart_colour::kBlack, chart_colour::kSilver);
            }
            if (!samePriceAfter(marks, j))
                line(x2, y - tick, x2, y + tick);
        }
    }

    // Searches back through the marks of the same candle and of the one before, and stops at the
    // first older one. Rates must match exactly. Of two marks with equal rate on one candle, the
    // earlier in the list counts as the start of the bracket.
    static bool samePriceBefore(const std::vector<TOrderMarkRec>& marks, std::size_t j)
    {
        for (std::size_t k = j; k-- > 0;) {
            if (marks[j].candle - marks[k].candle > 1)
                break;
            if (marks[k].rate == marks[j].rate)
                return true;
        }
        return false;
    }

    // The mirror of samePriceBefore: it looks forward over the same candle and the next, so the
    // last mark of a run gets the closing tick.
    static bool samePriceAfter(const std::vector<TOrderMarkRec>& marks, std::size_t j)
    {
        for (std::size_t k = j + 1; k < marks.size(); ++k) {
            if (marks[k].candle - marks[j].candle > 1)
                break;
            if (marks[k].rate == marks[j].rate)
                return true;
        }
        return false;
    }

    // Step 9: a short dash at the opening and the closing price, the line between them and the
    // result under the closing candle.
    void positionMarks()
    {
        const int bodyWidth = m_layout.bodyWidth;
        const int halfBody = rounded(bodyWidth / 2.0);
        for (const TPositionMarkRec& mark : m_chart.positionMarks()) {
            // A closeCandle of 0 stands for a position still open. It has no right end yet, so it
            // is not skipped however far to the left it was opened.
            if (mark.closeCandle > 0 && mark.closeCandle < m_layout.firstVisible - 2)
                continue;
            const int x1 = m_layout.markColumn(mark.openCandle);
            // Stopping here needs the marks in order of their opening candle.
            if (x1 > m_layout.width)
                break;
            // The sign of the pips alone chooses the colour and width, even when the label shows
            // dollars.
            if (mark.pips > 0)
                m_pen = ScenePen { m_profile.profitColor, width(m_profile.profitWidth), PenStyle::Solid };
            else if (mark.pips < 0)
                m_pen = ScenePen { m_profile.lossColor, width(m_profile.lossWidth), PenStyle::Solid };
            else
                m_pen = ScenePen { m_profile.paritetColor, width(m_profile.paritetWidth), PenStyle::Solid };
            const int y1 = m_layout.priceY(mark.openPrice);
            line(x1 + 2, y1, x1 + bodyWidth - 2, y1);
            // An open position has no closing price, so it gets only the dash at its opening.
            if (mark.closeCandle == 0)
                continue;
            const int x2 = m_layout.markColumn(mark.closeCandle);
            const int y2 = m_layout.priceY(mark.closePrice);
            line(x2 + 2, y2, x2 + bodyWidth - 2, y2);
            line(x1 + halfBody, y1, x2 + halfBody, y2);
            if (mark.pips == 0 && mark.dollars == 0)
                continue;
            const std::string result = positionResult(mark);
            if (result.empty())
                continue;
            const std::int64_t closeCandle = roundUp(mark.closeCandle);
            // The index is checked before the candle is read; a closing candle outside the history
            // takes 0.0 as its low instead of reading past the data.
            const double low = closeCandle >= 0 && closeCandle <= m_chart.cnt()
                                   ? m_chart.candle(static_cast<int>(closeCandle)).low
                                   : 0.0;
            // Adding to y moves down, so the label starts 10 pixels below the low of the closing
            // candle.
            text(x2, m_layout.priceY(low) + 10, result, SceneFont::Serif, m_layout.posFontSize, chart_colour::kWhite,
                 chart_colour::kBlue);
        }
    }

    // Mode 1 gives dollars and mode 2 gives pips without a unit. Any other mode gives an empty
    // text, which the caller takes as no label.
    std::string positionResult(const TPositionMarkRec& mark) const
    {
        switch (m_profile.showPosResult) {
        case 1: return formatFloat("0.##", mark.dollars) + "$";
        case 2: return formatFloat("0.##", mark.pips);
        default: return {};
        }
    }

    // Step 10: the price-label column, one label per grid line.
    void priceLabels()
    {
        // The column is cleared before its labels are written, since a later fill would erase
        // them.
        fill(0, 0, m_layout.leftMargin, m_layout.height);
        for (const GridPrice& grid : m_grid)
            text(0, grid.y - 6, formatRate(m_chart.currency, grid.price), SceneFont::SansSerif, 8, chart_colour::kBlack,
                 m_options.background);
    }

    // Step 13: the date (and for intraday periods the time) of every candle that starts a group.
    void dateLabels()
    {
        // Candles of a day or longer need no time of day, so the label then holds the date alone.
        const bool intraday = periodIntraday(m_chart.period);
        for (int i = m_layout.firstVisible; i <= m_chart.cnt(); ++i) {
            if (!separatorAt(i))
                continue;
            const int x = m_layout.candleCentre(i);
            if (x > m_layout.width)
                break;
            const TCandleRec& candle = m_chart.candle(i);
            std::string label = m_options.dates.formatDate(candle.date);
            if (intraday)
                label += " " + m_options.dates.formatTime(candle.time);
            text(x - 23, m_layout.plotBottom + 2, std::move(label), SceneFont::Serif, 7, chart_colour::kBlack,
                 m_options.background);
            // This marks the item that text has just appended, so nothing may be added to the list
            // between the two statements.
            m_scene.items.back().clearOfPrevious = true;
        }
    }

    // Drawn last, so that no fill or label covers the axes.
    void axes()
    {
        m_pen = ScenePen { chart_colour::kBlack, 2, PenStyle::Solid };
        line(m_layout.leftMargin, 0, m_layout.leftMargin, m_layout.plotBottom);
        line(0, m_layout.plotBottom, m_layout.width, m_layout.plotBottom);
    }

    const Chart& m_chart;
    const ChartLayout& m_layout;
    const ChartSceneOptions& m_options;
    const HistoryProfile& m_profile;
    ChartScene& m_scene;
    // Filled at the start of build; priceGrid and priceLabels would draw nothing before that.
    std::vector<GridPrice> m_grid;
    ScenePen m_pen;
    int m_x = 0; // the pen position
    int m_y = 0;
};

} // namespace

CandleGeometry candleGeometry(const Chart& chart, const ChartLayout& layout, int last, int count)
{
    CandleGeometry g;
    // Half the span from the first body's left edge to the last body's right edge. For 4 candles
    // with step 8 and body width 6 it is (3 x 8 + 6) / 2 = 15.
    g.half = rounded(((count - 1) * static_cast<double>(layout.candleStep) + layout.bodyWidth) / 2);
    // The first covered candle is last - count + 1: with last 44 and count 4 it is 41.
    g.left = layout.candleLeft(last - count + 1);
    // Asks for one price of the count candles taken as a single candle and turns it into a pixel
    // row, so one candle and a whole background period go the same way.
    const auto y = [&](int param) {
        CandleParamArgs args;
        args.param = param;
        args.candlesCnt = count;
        args.candle = last;
        return layout.priceY(candleParam(chart, args));
    };
    g.yOpen = y(kParamOpen);
    g.yHigh = y(kParamHigh);
    g.yLow = y(kParamLow);
    g.yClose = y(kParamClose);
    return g;
}

ChartScene buildChartScene(const Chart& chart, const ChartLayout& layout, const ChartSceneOptions& options)
{
    ChartScene scene;
    scene.width = layout.width;
    scene.height = layout.height;
    scene.background = options.background;
    scene.layout = layout;
    // Size and background are already set at this point, so a scene without items can still be
    // painted as a plain surface with drawn left false.
    if (!options.showing || chart.historyFileName.empty() || layout.width <= 0 || layout.height <= 0)
        return scene;
    scene.drawn = true;
    SceneBuilder(chart, layout, options, scene).build();
    return scene;
}

} // namespace kestrelon::core
