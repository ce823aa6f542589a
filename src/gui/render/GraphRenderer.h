#pragma once
// Draws the debug monitor's equity graph into an image: the background first, then the picture's
// operations in their order (deal bars and curves, label panel, axes, grid and labels, year marks,
// parameter captions). The arithmetic is the layout unit's; this only maps its lines, fills and
// texts onto QPainter. Colours are platform colour values (0x00BBGGRR); the picture's fonts map to
// the sans-serif face for the grid labels, the serif face for the years and the monospace face for
// the captions (PlatformFonts.h, sized in pixels at 96 dots per inch), each text placed by its
// top-left corner.

#include "core/layout/GraphLayout.h"

#include <QColor>
#include <QImage>
#include <QSize>

#include <cstdint>

namespace kestrelon::gui {

// The colour of a platform colour value 0x00BBGGRR.
QColor colourOfPlatformValue(std::int64_t value);

class GraphRenderer {
public:
    // Fills image with background and paints picture over it.
    static void paint(QImage& image, const core::GraphPicture& picture, std::int64_t background);
    // Only the background: no chart, nothing to draw.
    static void paintEmpty(QImage& image, std::int64_t background);
};

} // namespace kestrelon::gui
