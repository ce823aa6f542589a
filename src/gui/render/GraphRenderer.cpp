/*
 * Turns a laid-out equity graph into pixels. paint floods the image with the background, then
 * sends the picture's operations one by one through std::visit to a Painting, whose overloads for
 * fills, lines and texts share one QPainter. That painter keeps its pen and font between
 * operations, so the line and text overloads set their own before drawing.
 */
#include "gui/render/GraphRenderer.h"

#include "gui/render/PlatformFonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <type_traits>

namespace kestrelon::gui {

namespace {

PlatformFace faceOf(core::GraphFont font)
{
    switch (font) {
    case core::GraphFont::Year: return PlatformFace::Serif;
    case core::GraphFont::Caption: return PlatformFace::Mono;
    case core::GraphFont::Label: break;
    }
    return PlatformFace::Sans;
}

QFont fontOf(const core::GraphText& text)
{
    return platformFont(faceOf(text.font), text.size, text.bold);
}

class Painting {
public:
    explicit Painting(QImage& image) : m_painter(&image) { m_painter.setRenderHint(QPainter::Antialiasing, false); }

    void operator()(const core::GraphFill& fill)
    {
        // QRect built from two corner points includes both, so 1 is taken off right and bottom to
        // leave those edges out: left 10 and right 12 paint columns 10 and 11.
        m_painter.fillRect(QRect(QPoint(fill.left, fill.top), QPoint(fill.right - 1, fill.bottom - 1)),
                           colourOfPlatformValue(fill.colour));
    }
    void operator()(const core::GraphLine& line)
    {
        QPen pen(colourOfPlatformValue(line.colour));
        pen.setWidth(std::max(1, line.width));
        pen.setCapStyle(Qt::FlatCap);
        m_painter.setPen(pen);
        if (line.x1 == line.x2 && line.y1 == line.y2)
            m_painter.drawPoint(line.x1, line.y1);
        else
            m_painter.drawLine(line.x1, line.y1, line.x2, line.y2);
    }
    void operator()(const core::GraphText& text)
    {
        const QFont font = fontOf(text);
        m_painter.setFont(font);
        m_painter.setPen(colourOfPlatformValue(text.colour));
        // drawText places the baseline, so the font's ascent is added to make text.y the top of
        // the text.
        m_painter.drawText(QPoint(text.x, text.y + QFontMetrics(font).ascent()), QString::fromStdString(text.text));
    }

private:
    QPainter m_painter;
};

} // namespace

QColor colourOfPlatformValue(std::int64_t value)
{
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
    const auto bits = static_cast<std::uint32_t>(value);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

void GraphRenderer::paintEmpty(QImage& image, std::int64_t background)
{
    image.fill(colourOfPlatformValue(background));
}

void GraphRenderer::paint(QImage& image, const core::GraphPicture& picture, std::int64_t background)
{
    paintEmpty(image, background);
    Painting painting(image);
    for (const core::GraphOperation& operation : picture.operations)
        std::visit(painting, operation);
}

} // namespace kestrelon::gui
