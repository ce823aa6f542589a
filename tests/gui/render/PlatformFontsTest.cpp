#include "gui/render/PlatformFonts.h"

#include "TestApplication.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace kestrelon;
using gui::PlatformFace;

namespace {

constexpr PlatformFace kFaces[] = { PlatformFace::Serif, PlatformFace::Sans, PlatformFace::Mono };

TEST(PlatformFontsTest, AFaceIsItsFirstInstalledCandidate)
{
    gui::test::application();
    const QStringList installed = QFontDatabase::families();
    for (const PlatformFace face : kFaces) {
        QString expected;
        for (const QString& candidate : gui::platformFamilyCandidates(face)) {
            if (installed.contains(candidate, Qt::CaseInsensitive)) {
                expected = candidate;
                break;
            }
        }
        EXPECT_EQ(gui::platformFamily(face).toLower(), expected.toLower());
        if (!expected.isEmpty()) {
            EXPECT_EQ(QFontInfo(gui::platformFont(face, 8)).family().toLower(), expected.toLower());
        }
    }
}

TEST(PlatformFontsTest, SizesArePixelsOfPointsAt96DotsPerInch)
{
    gui::test::application();
    // 7 pt = 9.33 px -> 9; 8 pt = 10.67 -> 11; 13 pt = 17.33 -> 17; 0 pt still 1 pixel.
    EXPECT_EQ(gui::platformFont(PlatformFace::Serif, 7).pixelSize(), 9);
    EXPECT_EQ(gui::platformFont(PlatformFace::Sans, 8).pixelSize(), 11);
    EXPECT_EQ(gui::platformFont(PlatformFace::Mono, 13, true).pixelSize(), 17);
    EXPECT_TRUE(gui::platformFont(PlatformFace::Mono, 13, true).bold());
    EXPECT_EQ(gui::platformFont(PlatformFace::Sans, 0).pixelSize(), 1);
}

// A daily history at scale 100 has a candle every 9 pixels and a date label at every week's
// first candle: five trading days, 45 pixels apart. A Times-wide "19.08.2022" at 7 pt fits that.
TEST(PlatformFontsTest, AWeeksDateLabelFitsBetweenTheWeeksSeparators)
{
    gui::test::application();
    if (gui::platformFamily(PlatformFace::Serif).isEmpty())
        GTEST_SKIP() << "no Times-compatible serif installed (fonts-liberation2)";
    const QFontMetrics metrics(gui::platformFont(PlatformFace::Serif, 7));
    EXPECT_LT(metrics.horizontalAdvance(QStringLiteral("19.08.2022")), 45);
}

// The equity graph's parameter captions are placed at 10 pixels a character (Courier New 13 bold).
TEST(PlatformFontsTest, ACaptionCharacterIsAboutTenPixelsInTheMonospace)
{
    gui::test::application();
    if (gui::platformFamily(PlatformFace::Mono).isEmpty())
        GTEST_SKIP() << "no Courier-compatible monospace installed (fonts-liberation2)";
    const QFontMetrics metrics(gui::platformFont(PlatformFace::Mono, 13, true));
    const int width = metrics.horizontalAdvance(QStringLiteral("Period = 14"));
    EXPECT_GE(width, 11 * 9);
    EXPECT_LE(width, 11 * 11);
}

} // namespace
