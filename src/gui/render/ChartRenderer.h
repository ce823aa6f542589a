#pragma once
// Paints the candle chart into an image: the drawing operations of a core::ChartScene, in their
// order, with the pens, brushes and fonts they name. Uses QtGui only, so the windows, the command
// line's --render and the tests draw the same picture without a display.
//
// The picture is retained by its owner and redrawn in full (repaint) whenever an input changes;
// paint reuses the image when it already has the scene's size.
//
// The scene's coordinates follow the platform canvas it describes (see ChartScene.h): 1-pixel
// lines leave out their end point (a flat cap), wider pens are solid with round ends, rectangle
// edges exclude right and bottom, texts are placed by the top left corner of their cell on an
// opaque box of their brush; a date label whose cell would reach the last date label written is
// left out, so a short period or a small scale shows every other date instead of a smear.
//
// Fonts: "MS Sans Serif" and "TimesNewRoman" are the sans-serif and serif faces of PlatformFonts.h
// (their metric-compatible stand-ins where installed), sized in pixels as the points at 96 dots
// per inch would be, so the picture does not depend on the screen. Lines are clipped to the
// picture (with a margin) before they are painted, so far-away end points cost nothing and keep
// their direction.

#include "core/layout/ChartScene.h"

#include <QColor>
#include <QImage>

namespace kestrelon::core {
class Chart;
}

namespace kestrelon::gui {

// The colour of a platform colour value 0x00BBGGRR.
QColor colourFromPlatform(double value);

class ChartRenderer {
public:
    // Paints scene into image (re-created when its size differs).
    static void paint(const core::ChartScene& scene, QImage& image);
    static QImage render(const core::ChartScene& scene);
    // RepaintCandles: the scene of chart with layout, painted into image.
    static void repaint(const core::Chart& chart, const core::ChartLayout& layout,
                        const core::ChartSceneOptions& options, QImage& image);
    // The plain background of a picture that shows no chart (no history, or a failed layout).
    static void paintBackground(int width, int height, std::int64_t background, QImage& image);
};

} // namespace kestrelon::gui
