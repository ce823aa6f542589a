/*
 * Calls gui::renderChart in-process with argument lists as a command line would give them, and
 * judges it by its status, the text on the error stream and the PNG left on disk. One test reads
 * the picture back and probes its pixels, the other walks a table of bad calls. Both set up the Qt
 * application before they render.
 */
#include "gui/render/RenderCommand.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <sstream>

using namespace kestrelon;

namespace {

const std::string kSample = KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt";
const std::string kSystem = KESTRELON_SOURCE_DIR "/tests/gui/systems/ChartShowcase.pas";

TEST(RenderCommandTest, WritesThePictureOfTheRunAtTheGivenSize)
{
    gui::test::application();
    QTemporaryDir dir;
    const std::string out = dir.filePath(QStringLiteral("chart.png")).toStdString();
    std::ostringstream err;
    ASSERT_EQ(gui::renderChart({ "--render", kSample, "--ts", kSystem, "--size", "800x400", "--scale", "150", "-o", out }, err), 0)
        << err.str();
    // A file that cannot be read gives a null image of size 0 x 0, so the size assertion stops the
    // test before any pixel is probed.
    const QImage image(QString::fromStdString(out));
    ASSERT_EQ(image.size(), QSize(800, 400));
    // The time axis at PlotBottom = 400 - 17 and the background below it (InfoBkColor).
    EXPECT_EQ(image.pixelColor(400, 383), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(400, 398), QColor(0xFF, 0xFF, 0xE1));
    // The candles and the trading system's layers are on the plot: many pixels that are neither
    // background nor grid grey.
    int drawn = 0;
    // Samples every second pixel both ways: 180 rows of 375 columns, 67,500 in all. The floor of
    // 500 is under one percent of them, so modest restyling passes while a plot with only its grid
    // does not.
    for (int y = 20; y < 380; y += 2)
        for (int x = 50; x < 800; x += 2) {
            const QColor c = image.pixelColor(x, y);
            drawn += c != QColor(0xFF, 0xFF, 0xE1) && c != QColor(0xA0, 0xA0, 0xA4);
        }
    EXPECT_GT(drawn, 500);
}

TEST(RenderCommandTest, ErrorsEndWithStatusOneAndAMessage)
{
    gui::test::application();
    QTemporaryDir dir;
    const std::string out = dir.filePath(QStringLiteral("chart.png")).toStdString();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The rows leave out --render, so a bare path has to count as the history. 1500 is the
    // sample's last candle; another sample file would need another text here.
    const Case cases[] = {
        { { kSample }, "-o OUT.png" },
        { { "-o", out }, "one history file expected" },
        { { kSample, "--scale", "0", "-o", out }, "--scale" },
        { { kSample, "--size", "800", "-o", out }, "--size" },
        { { kSample, "--candle", "99999", "-o", out }, "beyond the last candle 1500" },
        { { kSample, "--ts", "/nonexistent.pas", "-o", out }, "no trading-system file" },
        { { KESTRELON_SOURCE_DIR "/nonexistent.txt", "-o", out }, "" },
        { { kSample, "-o", "/nonexistent-folder/chart.png" }, "cannot write" },
    };
    for (const Case& row : cases) {
        std::ostringstream err;
        EXPECT_EQ(gui::renderChart(row.args, err), 1) << row.message;
        EXPECT_NE(err.str().find(row.message), std::string::npos) << err.str();
        EXPECT_FALSE(err.str().empty());
    }
}

} // namespace
