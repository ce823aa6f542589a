/*
 * Opens the sample price history in a main window and checks the resulting chart, then tries a
 * missing file: that must report one error and leave the first chart current.
 */
#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "gui/app/MainWindow.h"

#include "GuiApplication.h"

#include <gtest/gtest.h>

using namespace kestrelon;
using kestrelon::testing::guiApplication;

namespace {

TEST(MainWindowTest, OpensTheSampleHistoryAndRunsItsTradingSystemToTheEnd)
{
    guiApplication();
    gui::MainWindow window;
    QStringList errors;
    // Collects the error messages in a list, so the test can count and read them.
    window.setErrorSink([&](const QString& message) { errors << message; });
    ASSERT_TRUE(window.openHistory(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt")));
    core::Chart* chart = window.workbench().currentChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->cnt(), 1500);
    EXPECT_EQ(chart->currency, "GBP/USD");
    ASSERT_FALSE(chart->log.empty());
    // The last log entry shows that the run reached the end of history.
    EXPECT_EQ(chart->log.entries().back().shownText(), "> Достигнут конец истории.");
    EXPECT_FALSE(window.openHistory(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/no-such-history.txt")));
    EXPECT_EQ(window.workbench().currentChart(), chart);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("no-such-history.txt"))) << errors.front().toStdString();
}

} // namespace
