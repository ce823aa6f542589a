#include "gui/render/GraphRenderer.h"

#include "GuiApplication.h"

#include <gtest/gtest.h>

namespace kestrelon::gui {
namespace {

// Whether any pixel of the rectangle differs from the background.
bool inked(const QImage& image, const QRect& area, const QColor& background)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != background)
                return true;
        }
    }
    return false;
}

TEST(GraphRendererTest, PaintsFillsLinesAndTextsInTheirOrder)
{
    testing::guiApplication();
    const std::int64_t background = 0xE1FFFF; // (255, 255, 225)
    const QColor paper(255, 255, 225);
    core::GraphPicture picture;
    // A red bar 4 pixels wide, then a green panel over its upper half, then a caption.
    picture.operations.emplace_back(core::GraphLine { 50, 20, 50, 80, 4, 0x0000FF });
    picture.operations.emplace_back(core::GraphFill { 0, 0, 100, 50, 0x00FF00 });
    picture.operations.emplace_back(core::GraphText { 110, 10, "2009", core::GraphFont::Year, 10, false, 0 });
    QImage image(200, 100, QImage::Format_RGB32);
    GraphRenderer::paint(image, picture, background);
    EXPECT_EQ(image.pixelColor(150, 90), paper);
    EXPECT_EQ(image.pixelColor(49, 60), QColor(255, 0, 0)); // the bar, centred on x = 50
    EXPECT_EQ(image.pixelColor(50, 79), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(50, 85), paper);             // flat caps: nothing below its end
    EXPECT_EQ(image.pixelColor(50, 30), QColor(0, 255, 0)); // painted over by the panel
    // The text hangs from its top-left corner: ink below y = 10, none above it.
    EXPECT_TRUE(inked(image, QRect(110, 10, 60, 20), paper));
    EXPECT_FALSE(inked(image, QRect(110, 0, 60, 9), paper));
}

TEST(GraphRendererTest, PlatformColoursAreBlueGreenRed)
{
    EXPECT_EQ(colourOfPlatformValue(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colourOfPlatformValue(0x008000), QColor(0, 128, 0));
    EXPECT_EQ(colourOfPlatformValue(0xFF0000), QColor(0, 0, 255));
}

} // namespace
} // namespace kestrelon::gui
