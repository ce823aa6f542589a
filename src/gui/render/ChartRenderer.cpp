/*
 * Turns a list of scene items into the pixels of an RGB32 image. The steps have a fixed order: the
 * background sets size and format, then the leading run of thin dotted or dashed lines is written
 * straight into memory, then a QPainter draws the remaining items from the index where that run
 * stopped. The clip state reached by then is handed over with the index. Item order is drawing
 * order, so later items cover earlier ones.
 */
#include "gui/render/ChartRenderer.h"

#include "core/history/Chart.h"
#include "gui/render/PlatformFonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrelon::gui {

namespace {

using core::PenStyle;
using core::SceneItem;

// Lines are clipped to the picture grown by this margin (wide pens and round caps stay whole).
constexpr double kClipMargin = 64;

QFont fontOf(core::SceneFont font, int points)
{
    return platformFont(font == core::SceneFont::Serif ? PlatformFace::Serif : PlatformFace::Sans, points);
}

// The platform's cosmetic dash patterns in pixels (a styled pen wider than 1 pixel is solid).
QVector<qreal> dashPattern(PenStyle style)
{
    // An empty result means that there is no dash pattern: penOf then keeps a solid pen, and
    // writeStyledLines leaves the line to the painter.
    switch (style) {
    case PenStyle::Dash: return { 18, 6 };
    case PenStyle::Dot: return { 3, 3 };
    case PenStyle::DashDot: return { 9, 6, 3, 6 };
    case PenStyle::DashDotDot: return { 9, 3, 3, 3, 3, 3 };
    default: return {};
    }
}

QPen penOf(const core::ScenePen& scenePen)
{
    if (scenePen.style == PenStyle::Clear)
        return QPen(Qt::NoPen);
    const int width = std::max(1, scenePen.width);
    QPen pen(colourFromPlatform(static_cast<double>(scenePen.colour)), width);
    if (width == 1) {
        // Qt measures dashes in pen widths, so at width 1 the numbers are pixels. Flat caps keep
        // each dash at its length; square ones would lengthen it and eat into the gaps.
        pen.setCapStyle(Qt::FlatCap);
        const QVector<qreal> pattern = dashPattern(scenePen.style);
        if (!pattern.isEmpty())
            pen.setDashPattern(pattern);
    } else {
        // The platform's wide pens have round ends; up to a few pixels a square end covers the
        // same pixels, and it is much cheaper to stroke.
        pen.setCapStyle(width <= 4 ? Qt::SquareCap : Qt::RoundCap);
        pen.setJoinStyle(width <= 4 ? Qt::MiterJoin : Qt::RoundJoin);
    }
    return pen;
}

// Liang-Barsky: the part of the segment inside box, false when none.
bool clipLine(QLineF& line, const QRectF& box)
{
    double t0 = 0;
    double t1 = 1;
    const double dx = line.dx();
    const double dy = line.dy();
    // One entry per edge: left, right, top, bottom. A negative p means the line enters across that
    // edge and raises t0, a positive one means it leaves and lowers t1. For a box from -64 to 864
    // and a horizontal line from -1064 to 936, the left edge gives -1000 / -2000 = 0.5 and the
    // right edge 1928 / 2000 = 0.964, so the line is cut to -64 ... 864.
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4]
        = { line.x1() - box.left(), box.right() - line.x1(), line.y1() - box.top(), box.bottom() - line.y1() };
    for (int k = 0; k < 4; ++k) {
        // The line is parallel to this edge: a negative q puts it wholly outside, otherwise the
        // edge sets no limit, and the division below must be skipped.
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = line.p1();
    line = QLineF(start + QPointF(dx * t0, dy * t0), start + QPointF(dx * t1, dy * t1));
    return true;
}

// The dotted price grid and group separators come first on the picture and are the longest lines
// of it; they are written straight into the image's pixels before painting starts (a dashed
// stroke costs a blend call per dash), clipped to the plot, the pattern starting at each line's
// start and the end point left out. Returns the index of the first item left for the painter.
std::size_t writeStyledLines(const core::ChartScene& scene, QImage& image, bool& clipped)
{
    const QRect picture(0, 0, image.width(), image.height());
    const QRect plot(scene.plotLeft(), 0, scene.width - scene.plotLeft(), scene.plotBottom());
    std::size_t k = 0;
    for (; k < scene.items.size(); ++k) {
        const SceneItem& item = scene.items[k];
        // The clip item is consumed here, so the caller must pass the flag on for the painter to
        // set the same clip.
        if (item.kind == SceneItem::Kind::ClipToPlot) {
            clipped = true;
            continue;
        }
        const bool horizontal = item.y1 == item.y2;
        // The first item that does not fit ends the run instead of being skipped, since a line
        // written ahead of it would end up underneath it. Solid, wide, slanted and backward lines
        // all stop here.
        if (item.kind != SceneItem::Kind::Line || item.pen.width > 1 || dashPattern(item.pen.style).isEmpty()
            || (!horizontal && item.x1 != item.x2) || (horizontal ? item.x2 < item.x1 : item.y2 < item.y1))
            break;
        const QRect bounds = (clipped ? plot : picture).intersected(picture);
        const QVector<qreal> pattern = dashPattern(item.pen.style);
        const QRgb colour = colourFromPlatform(static_cast<double>(item.pen.colour)).rgb();
        const int from = horizontal ? item.x1 : item.y1;
        const int to = horizontal ? item.x2 : item.y2; // exclusive
        const int fixed = horizontal ? item.y1 : item.x1;
        if (fixed < (horizontal ? bounds.top() : bounds.left()) || fixed > (horizontal ? bounds.bottom() : bounds.right()))
            continue;
        const int low = std::max(from, horizontal ? bounds.left() : bounds.top());
        // QRect::right() and bottom() name the last pixel inside, so 1 is added to match the
        // exclusive end: a picture 800 wide has right() 799 and allows high up to 800.
        const int high = std::min(to, (horizontal ? bounds.right() : bounds.bottom()) + 1);
        // The pattern as one on/off flag per pixel of a period, walked from the line's start.
        std::vector<char> on;
        for (qsizetype dash = 0; dash < pattern.size(); ++dash)
            on.insert(on.end(), static_cast<std::size_t>(pattern[dash]), dash % 2 == 0 ? 1 : 0);
        const std::size_t period = on.size();
        // A line cut at the near edge keeps its pattern as if drawn from its real start. With dots
        // of 3 on and 3 off, a line from -10 cut at 0 starts in phase 10 % 6 = 4, so pixels 0 and
        // 1 stay blank and 2 is the first one set.
        std::size_t phase = static_cast<std::size_t>(low - from) % period;
        // Writing whole QRgb values relies on the 32-bit format that paintBackground has set.
        uchar* const bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        for (int at = low; at < high; ++at) {
            if (on[phase]) {
                const int x = horizontal ? at : fixed;
                const int y = horizontal ? fixed : at;
                reinterpret_cast<QRgb*>(bits + y * stride)[x] = colour;
            }
            if (++phase == period)
                phase = 0;
        }
    }
    return k;
}

// Draws the scene items from a given index on, in order, through one QPainter that stays open on
// the image for the object's lifetime. Between items it keeps the current pen, the fonts already
// made and the right edge of the last spaced label; code that sets the painter's pen directly must
// also reset m_hasPen.
class ScenePainter {
public:
    ScenePainter(const core::ChartScene& scene, QImage& image)
        : m_scene(scene), m_painter(&image),
          m_box(-kClipMargin, -kClipMargin, scene.width + 2 * kClipMargin, scene.height + 2 * kClipMargin)
    {
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    }

    void paint(std::size_t from, bool clipped)
    {
        if (clipped)
            clipToPlot();
        for (std::size_t k = from; k < m_scene.items.size(); ++k) {
            const SceneItem& item = m_scene.items[k];
            switch (item.kind) {
            case SceneItem::Kind::Line: line(item); break;
            case SceneItem::Kind::Rectangle: rectangle(item); break;
            case SceneItem::Kind::Fill:
                // x2 and y2 are exclusive while a QRect made from two points includes both, hence
                // the - 1: 10 to 20 fills pixels 10 to 19.
                m_painter.fillRect(QRect(QPoint(item.x1, item.y1), QPoint(item.x2 - 1, item.y2 - 1)),
                                   colourFromPlatform(static_cast<double>(item.brushColour)));
                break;
            case SceneItem::Kind::Text: text(item); break;
            case SceneItem::Kind::ClipToPlot: clipToPlot(); break;
            case SceneItem::Kind::ClipOff: m_painter.setClipping(false); break;
            }
        }
    }

private:
    void clipToPlot()
    {
        m_painter.setClipRect(QRect(m_scene.plotLeft(), 0, m_scene.width - m_scene.plotLeft(), m_scene.plotBottom()));
    }

    void usePen(const core::ScenePen& scenePen)
    {
        if (m_hasPen && scenePen.colour == m_pen.colour && scenePen.width == m_pen.width && scenePen.style == m_pen.style)
            return;
        m_painter.setPen(penOf(scenePen));
        m_pen = scenePen;
        m_hasPen = true;
    }

    void line(const SceneItem& item)
    {
        QLineF segment(item.x1, item.y1, item.x2, item.y2);
        if (segment.p1() == segment.p2())
            return; // the platform draws nothing for a line that ends where it starts
        if (!clipLine(segment, m_box))
            return;
        usePen(item.pen);
        m_painter.drawLine(segment);
    }

    void rectangle(const SceneItem& item)
    {
        // The corners may come in either order and far outside the picture. Limiting them to 1000
        // pixels beyond it keeps the sizes small while a cut edge stays out of view: in a scene
        // 800 wide, 50000 becomes 1800.
        const int left = std::clamp(std::min(item.x1, item.x2), -1000, m_scene.width + 1000);
        const int right = std::clamp(std::max(item.x1, item.x2), -1000, m_scene.width + 1000);
        const int top = std::clamp(std::min(item.y1, item.y2), -1000, m_scene.height + 1000);
        const int bottom = std::clamp(std::max(item.y1, item.y2), -1000, m_scene.height + 1000);
        const QColor brushColour = colourFromPlatform(static_cast<double>(item.brushColour));
        // The inside first, then the outline over its edge pixels.
        if (item.brush == core::SceneBrush::Solid && right - left > 1 && bottom - top > 1)
            m_painter.fillRect(QRect(QPoint(left + 1, top + 1), QPoint(right - 2, bottom - 2)), brushColour);
        // From left 10 to right 20 the outline takes pixels 10 and 19 and the inside 11 to 18. A
        // difference of 2 gives an empty rectangle, which fills nothing.
        if (item.brush == core::SceneBrush::DiagonalCross && right - left > 1 && bottom - top > 1)
            m_painter.fillRect(QRect(QPoint(left + 1, top + 1), QPoint(right - 2, bottom - 2)),
                               QBrush(brushColour, Qt::DiagCrossPattern));
        if (item.pen.style == PenStyle::Clear)
            return;
        // An outline one pixel wide or high would give drawRect a size of 0, so the strip is
        // filled with the pen's colour instead.
        if (item.pen.width <= 1 && (right - left == 1 || bottom - top == 1)) {
            m_painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                               colourFromPlatform(static_cast<double>(item.pen.colour)));
            return;
        }
        usePen(item.pen);
        m_painter.setBrush(Qt::NoBrush);
        if (item.pen.width <= 1) {
            // A 1-pixel outline covers left ... right - 1 and top ... bottom - 1.
            if (right - left >= 1 && bottom - top >= 1)
                m_painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
        } else {
            // The half pixel puts the path of the wide pen on pixel centres: left 10 and right 20
            // give a path from 10.5 to 19.5.
            m_painter.drawRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
        }
    }

    void text(const SceneItem& item)
    {
        if (item.text.empty() || item.y1 > m_scene.height || item.x1 > m_scene.width)
            return;
        const QFont& font = fontFor(item.font, item.fontSize);
        const QFontMetrics metrics(font);
        const QString content = QString::fromStdString(item.text);
        const QRect cell(item.x1, item.y1, metrics.horizontalAdvance(content), metrics.height());
        if (cell.bottom() < 0 || cell.right() < 0)
            return;
        if (item.clearOfPrevious) {
            // One blank pixel between two labels.
            if (cell.left() <= m_lastLabelRight + 1)
                return;
            // Dropped labels do not move this edge, so the next one is still measured from the
            // last label drawn. With the edge at 50, a label starting at 51 is dropped and one at
            // 52 is drawn.
            m_lastLabelRight = cell.right();
        }
        m_painter.fillRect(cell, colourFromPlatform(static_cast<double>(item.brushColour)));
        m_painter.setFont(font);
        m_painter.setPen(colourFromPlatform(static_cast<double>(item.textColour)));
        // The text colour has replaced the pen behind usePen's back; without this reset a
        // following line with the remembered pen would come out in the text colour.
        m_hasPen = false;
        // drawText expects the baseline, so the ascent is added to the top of the cell.
        m_painter.drawText(QPoint(item.x1, item.y1 + metrics.ascent()), content);
    }

    const QFont& fontFor(core::SceneFont font, int points)
    {
        // Face and size share one number: size 12 gives 12 for sans and 100012 for serif, distinct
        // as long as sizes stay below 100000. The returned reference holds until the next insert,
        // so fetch one font and use it before asking for another.
        const int key = (font == core::SceneFont::Serif ? 100000 : 0) + points;
        auto found = m_fonts.find(key);
        if (found == m_fonts.end())
            found = m_fonts.insert(key, fontOf(font, points));
        return *found;
    }

    const core::ChartScene& m_scene;
    QPainter m_painter;
    QRectF m_box;
    core::ScenePen m_pen;
    bool m_hasPen = false;
    QHash<int, QFont> m_fonts;
    // Far to the left, so that the first spaced label passes the distance test.
    int m_lastLabelRight = std::numeric_limits<int>::min() / 2;
};

} // namespace

QColor colourFromPlatform(double value)
{
    // Red sits in the lowest byte, then green, then blue: 255 is pure red and 16711680 pure blue.
    // Negative values become 0, which is black.
    const auto v = static_cast<unsigned>(std::max(0.0, value));
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

void ChartRenderer::paintBackground(int width, int height, std::int64_t background, QImage& image)
{
    // A QImage of size 0 would be null and could not be painted on, so each side is at least 1. An
    // image that already fits is reused without a new allocation.
    const QSize size(std::max(1, width), std::max(1, height));
    if (image.size() != size || image.format() != QImage::Format_RGB32)
        image = QImage(size, QImage::Format_RGB32);
    image.fill(colourFromPlatform(static_cast<double>(background)));
}

void ChartRenderer::paint(const core::ChartScene& scene, QImage& image)
{
    paintBackground(scene.width, scene.height, scene.background, image);
    if (!scene.drawn)
        return;
    bool clipped = false;
    // The direct pixel writes must come after the background fill, which would erase them, and
    // before the painter opens on the image. The returned index and the clip flag let it carry on
    // where they stopped.
    const std::size_t painted = writeStyledLines(scene, image, clipped);
    ScenePainter(scene, image).paint(painted, clipped);
}

QImage ChartRenderer::render(const core::ChartScene& scene)
{
    QImage image;
    paint(scene, image);
    return image;
}

void ChartRenderer::repaint(const core::Chart& chart, const core::ChartLayout& layout,
                            const core::ChartSceneOptions& options, QImage& image)
{
    paint(core::buildChartScene(chart, layout, options), image);
}

} // namespace kestrelon::gui
