/*
 * Maps action ids to small drawing functions and wraps the one asked for in an icon engine. Each
 * function works in fixed 16 x 16 coordinates, and GlyphEngine::paint() moves and scales the
 * painter so that this canvas fills the requested rectangle. The shape helpers leave their pen and
 * brush set on the painter, so the order of calls inside a glyph matters: a drawing sets its own
 * pen again after a helper when it needs one. Only paint() restores the painter's state, after the
 * whole glyph.
 */
#include "gui/app/ActionIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace kestrelon::gui {

namespace {

using Draw = std::function<void(QPainter&)>; // draws on a 16 x 16 canvas

const QColor kInk(40, 40, 40);
const QColor kGreen(0, 130, 60);
const QColor kRed(200, 30, 30);
const QColor kBlue(30, 80, 200);
const QColor kYellow(240, 190, 60);

// Round caps reach half the width past the end points: a line of width 1.6 ending at x 14 covers
// up to 14.8.
QPen pen(const QColor& colour, double width = 1.2)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet with its top right corner cut off, from (10, 1.5) to (12.5, 4). The half coordinates
// centre the 1 wide outline on whole pixels at 16 x 16: around x 3.5 it covers 3 to 4.
void page(QPainter& p, const QColor& fill = Qt::white)
{
    p.setPen(pen(kInk, 1.0));
    p.setBrush(fill);
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(10, 1.5);
    path.lineTo(12.5, 4);
    path.lineTo(12.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    p.drawPath(path);
}

// Spreads the lines evenly with both ends included: from 6 to 12 with count 4 gives y 6, 8, 10 and
// 12. The std::max keeps a count of 1 from dividing by zero and puts that line at `from`; a count
// of 0 draws nothing.
void lines(QPainter& p, double from, double to, int count, double left = 5.5, double right = 10.5)
{
    p.setPen(pen(kInk, 0.8));
    for (int i = 0; i < count; ++i) {
        const double y = from + (to - from) * i / std::max(1, count - 1);
        p.drawLine(QPointF(left, y), QPointF(right, y));
    }
}

// The upright edge is at `left` and the tip at `right`, at mid height. It spans y 3 to 13, the
// same height as bar(), so the two line up side by side.
void triangle(QPainter& p, double left, double right, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const QPointF points[] = { { left, 3 }, { right, 8 }, { left, 13 } };
    p.drawPolygon(points, 3);
}

void bar(QPainter& p, double x, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(QRectF(x, 3, 2, 10));
}

// The arguments are y positions, not prices: `low` is the smaller y and so the upper end of the
// wick. As y grows downwards, close < open is a rising candle and is drawn white. With low 6.5,
// high 12, open 11 and close 8 the wick runs from 6.5 to 12 and the white body from 8 to 11.
void candle(QPainter& p, double x, double low, double high, double open, double close)
{
    p.setPen(pen(kInk, 1.0));
    p.drawLine(QPointF(x, low), QPointF(x, high));
    p.setBrush(close < open ? QBrush(Qt::white) : QBrush(kInk));
    p.drawRect(QRectF(x - 1.5, std::min(open, close), 3, std::abs(open - close)));
}

// n is d turned by a right angle with the same length, so the base is 1.2 times as wide as the
// head is long, in whatever direction it points. Tip (15.5, 9) and back (13, 9) give d = (2.5, 0),
// n = (0, 2.5) and the base corners (13, 10.5) and (13, 7.5).
void arrowHead(QPainter& p, QPointF tip, QPointF back, const QColor& colour)
{
    const QPointF d = tip - back;
    const QPointF n(-d.y(), d.x());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const QPointF points[] = { tip, back + n * 0.6, back - n * 0.6 };
    p.drawPolygon(points, 3);
}

void circularArrow(QPainter& p, const QColor& colour)
{
    p.setPen(pen(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc goes from 60 to 340 degrees and leaves a gap on the right; the head sits at the 60
    // degree end, near (10.5, 3.7), so the arrow turns clockwise.
    p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
    arrowHead(p, QPointF(12.8, 3.2), QPointF(10.2, 4.6), colour);
}

void verticalArrows(QPainter& p)
{
    p.setPen(pen(kBlue, 1.4));
    // The shaft reaches half a unit into both heads, whose bases are at y 4.5 and 11.5, so no gap
    // shows between them.
    p.drawLine(QPointF(8, 4), QPointF(8, 12));
    arrowHead(p, QPointF(8, 1.5), QPointF(8, 4.5), kBlue);
    arrowHead(p, QPointF(8, 14.5), QPointF(8, 11.5), kBlue);
}

// Built on the first call and kept for the life of the program. std::less<> lets actionIcon()
// search with a string_view without making a std::string first.
const std::map<std::string, Draw, std::less<>>& drawings()
{
    static const std::map<std::string, Draw, std::less<>> all {
        { "acOpenHistory",
          [](QPainter& p) {
              p.setPen(pen(kInk, 1.0));
              p.setBrush(kYellow);
              p.drawRect(QRectF(1.5, 4.5, 13, 9));
              p.drawRect(QRectF(1.5, 3, 5, 2));
              candle(p, 6, 6.5, 12, 11, 8);
              candle(p, 10, 6, 11.5, 7, 10);
          } },
        { "acCalcExcelStatistic",
          [](QPainter& p) {
              p.setPen(pen(kGreen, 1.0));
              p.setBrush(Qt::white);
              p.drawRect(QRectF(1.5, 2.5, 13, 11));
              for (double y : { 5.5, 8.5, 11.0 })
                  p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
              for (double x : { 5.5, 10.0 })
                  p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
          } },
        { "acCSVXpressAnal",
          [](QPainter& p) {
              page(p);
              lines(p, 6, 12, 4);
              p.setPen(pen(kGreen, 1.6));
              // The shaft ends at x 14, past the head's base at 13, so the two join; it starts on
              // the page and leaves it to the right.
              p.drawLine(QPointF(9, 9), QPointF(14, 9));
              arrowHead(p, QPointF(15.5, 9), QPointF(13, 9), kGreen);
          } },
        { "acExit",
          [](QPainter& p) {
              p.setPen(pen(kInk, 1.0));
              p.setBrush(QColor(180, 140, 90));
              p.drawRect(QRectF(2.5, 1.5, 7, 13));
              p.setPen(pen(kRed, 1.6));
              p.drawLine(QPointF(7, 8), QPointF(13, 8));
              arrowHead(p, QPointF(15, 8), QPointF(12.5, 8), kRed);
          } },
        { "acDebugMonitor",
          [](QPainter& p) {
              p.setPen(pen(kInk, 1.0));
              p.setBrush(Qt::white);
              p.drawRect(QRectF(1.5, 2.5, 13, 9));
              p.drawLine(QPointF(5, 14.5), QPointF(11, 14.5));
              p.drawLine(QPointF(8, 11.5), QPointF(8, 14.5));
              p.setPen(pen(kGreen, 1.2));
              // The y values fall from 9.5 to 4.5, which on screen is a rising curve.
              const QPointF curve[] = { { 3, 9.5 }, { 6, 7 }, { 8.5, 8 }, { 13, 4.5 } };
              p.drawPolyline(curve, 4);
          } },
        { "acStatisticLog",
          [](QPainter& p) {
              p.setPen(pen(kInk, 1.0));
              p.setBrush(Qt::white);
              p.drawRect(QRectF(1.5, 2.5, 13, 11));
              p.setBrush(QColor(200, 215, 240));
              // Drawn over the top of the frame as a header strip; the lines start below it.
              p.drawRect(QRectF(1.5, 2.5, 13, 3));
              lines(p, 7.5, 12, 3, 3, 13);
          } },
        { "acConfig",
          [](QPainter& p) {
              p.setPen(pen(kInk, 2.2));
              // Eight teeth 45 degrees apart, from radius 4.5 to 6.5. For i = 1 the tooth runs
              // from about (11.2, 11.2) to (12.6, 12.6). The disc of radius 4.8 is drawn
              // afterwards to cover the inner ends, and the hole comes last.
              for (int i = 0; i < 8; ++i) {
                  const double angle = i * 3.14159265 / 4;
                  p.drawLine(QPointF(8 + 4.5 * std::cos(angle), 8 + 4.5 * std::sin(angle)),
                             QPointF(8 + 6.5 * std::cos(angle), 8 + 6.5 * std::sin(angle)));
              }
              p.setPen(pen(kInk, 1.0));
              p.setBrush(QColor(170, 170, 170));
              p.drawEllipse(QPointF(8, 8), 4.8, 4.8);
              p.setBrush(Qt::white);
              p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
          } },
        { "acIDLoader",
          [](QPainter& p) {
              p.setPen(pen(kInk, 1.0));
              p.setBrush(QColor(220, 220, 220));
              p.drawRect(QRectF(1.5, 10.5, 13, 4));
              p.setPen(pen(kBlue, 1.8));
              p.drawLine(QPointF(8, 1.5), QPointF(8, 7.5));
              arrowHead(p, QPointF(8, 10.5), QPointF(8, 7), kBlue);
          } },
        { "acCandlesProfile",
          [](QPainter& p) {
              p.setPen(pen(kInk, 1.0));
              for (double y : { 4.0, 8.0, 12.0 })
                  p.drawLine(QPointF(2, y), QPointF(14, y));
              // Each knob is 3 high and centred on its track: the one starting at y 2.5 has its
              // middle at 4.
              p.setBrush(kBlue);
              p.drawRect(QRectF(9, 2.5, 2.5, 3));
              p.drawRect(QRectF(4, 6.5, 2.5, 3));
              p.drawRect(QRectF(7, 10.5, 2.5, 3));
          } },
        { "acLoadTS",
          [](QPainter& p) {
              page(p);
              lines(p, 5, 9, 3);
              // Filled without a pen first, then outlined without a brush, so that the yellow box
              // covers the page's corner and still gets a thin edge.
              p.setPen(Qt::NoPen);
              p.setBrush(kYellow);
              p.drawRect(QRectF(6, 10, 9, 5));
              p.setPen(pen(kInk, 0.8));
              p.setBrush(Qt::NoBrush);
              p.drawRect(QRectF(6, 10, 9, 5));
          } },
        { "acTS",
          [](QPainter& p) {
              page(p);
              lines(p, 5, 12, 4);
              p.setPen(pen(kBlue, 2.0));
              p.drawLine(QPointF(8.5, 13), QPointF(14.5, 7));
          } },
        { "acCandlesUpdate",
          [](QPainter& p) {
              candle(p, 4, 4, 13, 11, 6);
              candle(p, 8.5, 3, 11, 5, 9);
              p.setPen(pen(kGreen, 1.6));
              // Starts at the top, (12, 7), and runs 270 degrees counter-clockwise to three
              // o'clock, leaving the upper right quarter open. The head at the top points right,
              // into the gap.
              p.drawArc(QRectF(9, 7, 6, 6), 90 * 16, 270 * 16);
              arrowHead(p, QPointF(12, 7), QPointF(10, 7), kGreen);
          } },
        { "acHistoryUpdate", [](QPainter& p) { circularArrow(p, kGreen); } },
        { "acDropStatistic",
          [](QPainter& p) {
              p.setPen(pen(kInk, 1.0));
              p.setBrush(Qt::white);
              p.drawRect(QRectF(1.5, 8.5, 13, 6));
              lines(p, 10.5, 12.5, 2, 3, 13);
              p.setPen(pen(kBlue, 1.8));
              p.drawLine(QPointF(8, 1), QPointF(8, 5));
              arrowHead(p, QPointF(8, 8), QPointF(8, 4.5), kBlue);
          } },
        { "acClearAll",
          [](QPainter& p) {
              p.setPen(pen(kRed, 2.2));
              p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
              p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
          } },
        { "acVertCorrect",
          [](QPainter& p) {
              verticalArrows(p);
              p.setPen(pen(kInk, 1.0));
              p.drawLine(QPointF(3, 1.5), QPointF(13, 1.5));
              p.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
          } },
        { "acVertAutoCorrect",
          [](QPainter& p) {
              verticalArrows(p);
              QFont font;
              // A pixel size is in canvas units here, so the letter grows with the painter's scale
              // like the rest of the glyph.
              font.setPixelSize(8);
              font.setBold(true);
              p.setFont(font);
              // Text is drawn with the pen, and verticalArrows() has left the painter with none.
              p.setPen(kInk);
              p.drawText(QRectF(9, 4, 7, 9), Qt::AlignCenter, QStringLiteral("A"));
          } },
        { "acHistoryToCurrent",
          [](QPainter& p) {
              p.setPen(pen(kInk, 1.4));
              p.drawLine(QPointF(13.5, 2), QPointF(13.5, 14));
              p.setPen(pen(kBlue, 1.8));
              p.drawLine(QPointF(2, 8), QPointF(9, 8));
              arrowHead(p, QPointF(12, 8), QPointF(8.5, 8), kBlue);
          } },
        { "acGoTo",
          [](QPainter& p) {
              candle(p, 12, 3, 13, 5, 10);
              p.setPen(pen(kBlue, 1.8));
              p.drawLine(QPointF(1.5, 8), QPointF(6.5, 8));
              arrowHead(p, QPointF(9.5, 8), QPointF(6, 8), kBlue);
          } },
        { "acFirst",
          [](QPainter& p) {
              bar(p, 2.5, kInk);
              // The mirror image of triangle(), with its tip on the left next to the bar. It has
              // no outline because bar() has set Qt::NoPen.
              const QPointF points[] = { { 13, 3 }, { 5, 8 }, { 13, 13 } };
              p.setBrush(kInk);
              p.drawPolygon(points, 3);
          } },
        { "acNext",
          [](QPainter& p) {
              triangle(p, 4, 10.5, kInk);
              bar(p, 11, kInk);
          } },
        { "acNextPos",
          [](QPainter& p) {
              triangle(p, 2, 8, kInk);
              triangle(p, 8, 14, kInk);
          } },
    };
    return all;
}

// Draws the glyph at whatever size and pixel ratio the icon is asked for.
class GlyphEngine final : public QIconEngine {
public:
    explicit GlyphEngine(Draw draw) : m_draw(std::move(draw)) { }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The painter belongs to the caller, so the transform, opacity, pen, brush and font
        // changed by the glyph must not outlive this call.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Translating before scaling keeps the offset in the caller's units. In a 32 x 32
        // rectangle at (4, 4) the scale is 2 and the glyph's centre (8, 8) lands at (20, 20).
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.35);
        m_draw(*painter);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap image(size);
        // A new pixmap is uninitialised; without the fill its old memory would show around the
        // glyph.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }
    // QIcon calls this when a shared icon has to be detached; the copy gets its own drawing
    // function and belongs to the caller.
    QIconEngine* clone() const override { return new GlyphEngine(m_draw); }

private:
    Draw m_draw;
};

} // namespace

QIcon actionIcon(std::string_view id)
{
    const auto& all = drawings();
    const auto it = all.find(id);
    if (it == all.end())
        return {};
    // The QIcon takes ownership of the engine, which holds its own copy of the function from the
    // map.
    return QIcon(new GlyphEngine(it->second));
}

} // namespace kestrelon::gui
