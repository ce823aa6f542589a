// The progress bar's line: the share done, the counts and the time left at the pace so far; and
// nothing at all on a stream that is not the process's terminal.

#include "cli/ProgressBar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kestrelon::cli {
namespace {

TEST(ProgressBar, LineShowsDoneTotalAndTimeLeft)
{
    // a quarter in 30 s: three quarters more take 90 s
    EXPECT_EQ(ProgressBar::line("optimize", 25, 100, 30.0),
              "optimize [######..................] 25/100  25%  left 1:30");
    EXPECT_EQ(ProgressBar::line("walk-forward", 0, 40, 0.0), "walk-forward [........................] 0/40  0%");
    // 2 of 3 in two hours: one more hour
    EXPECT_EQ(ProgressBar::line("monte-carlo", 2, 3, 7200.0),
              "monte-carlo [################........] 2/3  66%  left 1:00:00");
    EXPECT_EQ(ProgressBar::line("x", 5, 5, 12.0), "x [########################] 5/5  100%  left 0:00");
}

TEST(ProgressBar, WritesNothingOffATerminal)
{
    std::ostringstream err;
    {
        ProgressBar bar(err, "optimize", 10, false);
        EXPECT_FALSE(bar.shown());
        bar.advance(5);
    }
    EXPECT_TRUE(err.str().empty());
}

} // namespace
} // namespace kestrelon::cli
