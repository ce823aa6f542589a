/*
 * Turns a list of closed deals into pixel geometry and a back-to-front list of drawing operations.
 * buildGraph first fixes the layout through calcGraphLayout, which the later steps use to map
 * deals to x and dollars to y. walkDeals then runs twice over the same marks, once for the deal
 * shapes and once for the year marks, so both passes number the deals alike. The helpers append to
 * one shared vector, which makes the order of the calls the stacking order of the picture.
 */
#include "core/layout/GraphLayout.h"

#include "core/common/NumberFormat.h"
#include "core/common/OleDate.h"
#include "core/common/Rounding.h"

#include <algorithm>
#include <cmath>

namespace kestrelon::core {

namespace {

constexpr std::int64_t kBlack = 0;

int pixel(double value)
{
    // The limit of a billion either way is applied before narrowing, so a figure that does not fit
    // an int becomes a far-off coordinate instead of wrapping to a wrong place.
    return static_cast<int>(std::clamp<std::int64_t>(roundUpFigure(value), -1'000'000'000, 1'000'000'000));
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). A four-letter Cyrillic word
// takes eight bytes but counts as 4, which addCaptions needs because it reserves width per
// character.
std::size_t characterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string groupedWhole(double value, const std::string& separator)
{
    const double rounded = simpleRoundTo(value, 0);
    const std::string digits = intToStr(static_cast<std::int64_t>(std::fabs(rounded)));
    std::string text = rounded < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The digits still to come decide the break: for 1234567 they are 6 at i = 1 and 3 at i =
        // 4, giving 1 234 567 with a space as separator. The sign is kept out of digits so that it
        // never counts towards a group.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

// The deals the graph counts, with the deposit and its peak before and after each.
struct DealStepInfo {
    int number = 0;
    const TPositionMarkRec* mark = nullptr;
    double prevDeposit = 0.0, deposit = 0.0;
    double prevPeak = 0.0, peak = 0.0;
};

// Walks the deal list as both passes of the redraw do: stops at an open position, skips zero
// results, counts the others and hands over the ones from FirstDeal - 1 on until one lies beyond
// the image. Returns the last deal number counted.
template <typename Visit>
int walkDeals(const GraphLayout& layout, const GraphInputs& inputs, std::span<const TPositionMarkRec> marks, Visit visit)
{
    double deposit = inputs.startDeposit;
    double peak = inputs.startDeposit;
    int n = 0;
    for (const TPositionMarkRec& mark : marks) {
        const double prevDeposit = deposit;
        const double prevPeak = peak;
        if (mark.closeCandle == 0)
            break;
        if (mark.dollars == 0)
            continue;
        // Deals scrolled off to the left pass through here too, because the first shown deal needs
        // the deposit and peak they built up.
        deposit += mark.dollars;
        peak = std::max(peak, deposit);
        ++n;
        // Visiting starts one deal before the first shown one. With a step of 10 and firstDeal 5,
        // deal 4 is centred at x = 95, under the label panel, but its account bar is centred on
        // 100 and half of it stays visible. That deal also gives addYearMarks a year to compare
        // the first shown deal with.
        if (n < layout.firstDeal - 1)
            continue;
        // n has already grown, so the returned number includes the first deal past the right edge
        // although that deal is not visited.
        if (layout.x(n) > inputs.imageWidth)
            break;
        visit(DealStepInfo { n, &mark, prevDeposit, deposit, prevPeak, peak });
    }
    return n;
}

void addDealShapes(std::vector<GraphOperation>& out, const GraphLayout& layout, const HistoryProfile& profile,
                   double base, const DealStepInfo& deal)
{
    const int x = layout.x(deal.number);
    if (profile.showGistBargains)
        out.emplace_back(GraphLine { x, layout.y(base), x, layout.y(base + deal.mark->dollars), layout.halfStep,
                                     profile.gistBargainsColor });
    // Half a step to the right of the deal's own bar, so the two stand side by side; the colour
    // tells whether the deposit is at or above the start deposit.
    if (profile.showGistAccount) {
        const std::int64_t colour
            = deal.deposit >= base ? profile.gistAccountPositiveColor : profile.gistAccountNegativeColor;
        out.emplace_back(GraphLine { x + layout.halfStep, layout.y(base), x + layout.halfStep, layout.y(deal.deposit),
                                     layout.halfStep, colour });
    }
    // Spans the deal's whole column, so neighbouring segments join: with a step of 10 the deal at
    // x = 105 ends at 110, where the one at 115 begins.
    if (profile.showAccount)
        out.emplace_back(GraphLine { x - layout.halfStep, layout.y(deal.prevDeposit), x + layout.halfStep,
                                     layout.y(deal.deposit), layout.halfStep, profile.accountColor });
    if (profile.showMaxAccountValue)
        out.emplace_back(GraphLine { x - layout.halfStep, layout.y(deal.prevPeak), x + layout.halfStep,
                                     layout.y(deal.peak), layout.dealStep, profile.maxAccountValueColor });
}

void addGrid(std::vector<GraphOperation>& out, const GraphLayout& layout, const GraphInputs& inputs,
             const GraphSource& source)
{
    double g = 0.0;
    // The extra step allows one line above the highest deposit: a maximum of 2500 with a step of
    // 1000 gives 0, 1000, 2000 and 3000, unless the top of the image ends the loop earlier.
    while (layout.maxDeposit + layout.depositStep > g) {
        const int y = layout.y(g);
        if (y < 0)
            break;
        const double current = g;
        // Rounding to cents keeps binary noise from adding up over many steps. g moves on before
        // the skip below, so a line hidden under the axis does not hold up the loop.
        g = simpleRoundTo(g + layout.depositStep, -2);
        if (y >= layout.graphBottom)
            continue;
        out.emplace_back(GraphLine { layout.graphLeft, y, inputs.imageWidth, y, 1, kBlack });
        out.emplace_back(GraphText {
            0, y - 6, graphGridLabel(current, inputs.startDeposit, inputs.onePercent, source.thousandsSeparator),
            GraphFont::Label, 8, false, kBlack });
    }
}

int yearOf(const DealStepInfo& deal, std::span<const TCandleRec> candles)
{
    const double index = deal.mark->openCandle;
    if (!(index >= 0 && index < static_cast<double>(candles.size())))
        return 0;
    return decodeDate(candles[static_cast<std::size_t>(index)].date).year;
}

void addYearMarks(std::vector<GraphOperation>& out, const GraphLayout& layout, const GraphInputs& inputs,
                  const GraphSource& source)
{
    const int size = layout.dealStep + 6;
    const int labelShift = pixel(layout.dealStep * 1.5 + 7);
    std::optional<int> currentYear;
    walkDeals(layout, inputs, source.marks, [&](const DealStepInfo& deal) {
        const int year = yearOf(deal, source.candles);
        // The first visited deal only sets the year to compare with and gets no mark itself.
        if (!currentYear) {
            currentYear = year;
            return;
        }
        if (year == *currentYear)
            return;
        currentYear = year;
        const int x = layout.x(deal.number);
        // Odd years sit 16 pixels lower than even ones, so the labels of two successive years do
        // not collide when their marks are close together.
        const bool odd = year % 2 != 0;
        out.emplace_back(GraphLine { x, 0, x, layout.graphBottom + (odd ? 24 : 8), 1, kBlack });
        out.emplace_back(GraphText { x - labelShift, layout.graphBottom + (odd ? 25 : 9), intToStr(year),
                                     GraphFont::Year, size, false, kBlack });
    });
}

void addCaptions(std::vector<GraphOperation>& out, const GraphLayout& layout, const GraphInputs& inputs,
                 const HistoryProfile& profile, const GraphSource& source)
{
    // The count is compared as text first: "" and "0" draw nothing, whatever the number says.
    if (!(profile.showFpCount > std::string("0")))
        return;
    const std::int64_t count = profile.showFpCountValue();
    int slot = 1;
    for (std::int64_t i = 1; i <= count; ++i) {
        // With graphBottom at 60 the limit is 39, so slots 1 and 2 (18 and 36) fit and slot 3 (54)
        // ends the loop.
        if (layout.graphBottom - 21 < slot * 18)
            break; // no room left below the top; slot no longer grows
        if (i > static_cast<std::int64_t>(source.parameters.size()))
            continue;
        const GraphParameter& parameter = source.parameters[static_cast<std::size_t>(i - 1)];
        // A skipped parameter uses up one of the count but no slot, so the captions drawn stay
        // without gaps.
        if (source.optimising && parameter.test == "0")
            continue;
        const std::string caption
            = (profile.showFpType == 1 ? parameter.description : parameter.name) + " = " + parameter.working;
        const int length = static_cast<int>(characterCount(caption));
        // Reserves 10 pixels per character plus a margin of 10: in an image 500 wide, 12
        // characters start at 370. The minimum of 110 keeps a long caption clear of the label
        // panel.
        out.emplace_back(GraphText { std::max(inputs.imageWidth - 10 * length - 10, 110), slot * 18, caption,
                                     GraphFont::Caption, 13, true, profile.showFpColor });
        ++slot;
    }
}

} // namespace

int GraphLayout::y(double dollars) const
{
    return pixel(graphYOffset - dollars * pixelsPerDollar);
}

int GraphLayout::x(int deal) const
{
    return (deal - firstDeal) * dealStep + graphLeft + halfStep;
}

GraphLayout calcGraphLayout(const GraphInputs& inputs, const HistoryProfile& profile)
{
    GraphLayout layout;
    layout.dealStep = static_cast<int>(std::min<std::int64_t>(HistoryProfile::widthValue(profile.debugWidth), 10000));
    // Dividing by 2.0 keeps the half, so an odd step of 5 gives 3 and adjoining segments overlap
    // by a pixel instead of leaving a gap.
    layout.halfStep = pixel(layout.dealStep / 2.0);
    layout.firstDeal = inputs.horzPosition;
    layout.graphLeft = kGraphLeft;
    layout.graphBottom = inputs.imageHeight - kGraphBottomMargin;
    layout.depositStep = inputs.startDeposit;
    const double scale = static_cast<double>(HistoryProfile::widthValue(profile.debugScale));
    layout.pixelsPerDollar = inputs.startDeposit > 0 ? scale / inputs.startDeposit : 0.0;
    layout.maxDeposit = static_cast<double>(roundUpFigure(inputs.maxAccount));
    layout.graphHeight = pixel(layout.pixelsPerDollar * layout.maxDeposit + 6);
    // At vertical position 0 the highest deposit lies 6 pixels below the top; each further
    // position lifts the picture by one start deposit, which brings lower deposits into view.
    layout.graphYOffset = layout.graphHeight - inputs.vertPosition * layout.pixelsPerDollar * layout.depositStep;
    // This count comes from the previous redraw; buildGraph replaces the maximum once its own walk
    // has counted deals.
    if (inputs.dealCount > 0)
        layout.horzMaximum = inputs.dealCount;
    layout.vertMaximum = layout.depositStep > 0 ? pixel(layout.maxDeposit / layout.depositStep) : 0;
    return layout;
}

std::string graphGridLabel(double dollars, double startDeposit, double onePercent, const std::string& thousandsSeparator)
{
    // A zero onePercent gives 0 instead of a division by zero. With a start deposit of 1000 and
    // onePercent 10, 2500 dollars are 150 percent.
    double percent = onePercent != 0 ? (dollars - startDeposit) / onePercent : 0.0;
    if (dollars < startDeposit)
        percent -= 1;
    return groupedWhole(dollars, thousandsSeparator) + "$ (" + floatToStr(simpleRoundTo(percent, 0)) + "%)";
}

GraphPicture buildGraph(const GraphInputs& inputs, const HistoryProfile& profile, const GraphSource& source)
{
    GraphPicture picture;
    picture.layout = calcGraphLayout(inputs, profile);
    const GraphLayout& layout = picture.layout;
    auto& out = picture.operations;
    const int width = inputs.imageWidth;
    const int height = inputs.imageHeight;

    const double base = inputs.startDeposit;
    const int counted = walkDeals(layout, inputs, source.marks,
                                  [&](const DealStepInfo& deal) { addDealShapes(out, layout, profile, base, deal); });
    if (counted > 0) {
        picture.dealCount = counted;
        picture.layout.horzMaximum = counted;
    }

    out.emplace_back(GraphFill { 0, 0, layout.graphLeft, height, source.background });
    out.emplace_back(GraphLine { layout.graphLeft, 0, layout.graphLeft, layout.graphBottom, 2, kBlack });
    addGrid(out, layout, inputs, source);
    // Comes after the shapes and the grid to cover bars that reach below the axis, and before the
    // year marks, whose labels lie in this strip.
    out.emplace_back(GraphFill { 0, layout.graphBottom, width, height, source.background });
    out.emplace_back(GraphLine { 0, layout.graphBottom, width, layout.graphBottom, 2, kBlack });
    addYearMarks(out, layout, inputs, source);
    addCaptions(out, layout, inputs, profile, source);
    return picture;
}

} // namespace kestrelon::core
