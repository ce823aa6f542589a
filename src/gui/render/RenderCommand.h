#pragma once
// kestrelon --render HISTORY [--ts FILE] [--ini FILE] [--scale N] [--step N] [--compression N]
//                  [--bg-period NAME] [--size WxH] [--candle N] -o OUT.png
//
// The candle chart without a window, for reports and tests: the history is opened and its trading
// system run to the end as `kestrelon-cli run` does (the same core session), the chart is
// positioned on candle N (default the last) as the chart window's PositionChart does, drawn by the
// chart's renderer at the given size (default 1200x600) and scale (default 100) with the program
// settings' background and date formats, and written as a PNG. --step and --compression set the
// price-step and compression up-downs (default: the period's step and 5), --bg-period the
// profile's background period (a name or code of the period table). No display is needed: the command
// runs on Qt's offscreen platform unless another one is asked for.
//
// Exit status 0 when the picture was written; 1 with a message on standard error for anything
// else (usage, a history or trading system that fails, a file that cannot be written).

#include <ostream>
#include <string>
#include <vector>

namespace kestrelon::gui {

// Whether the command line asks for --render (then runRenderCommand is the whole program).
bool isRenderCommand(int argc, char** argv);
// The command with its own application object; argv as main() got it.
int runRenderCommand(int argc, char** argv);
// The command after the application exists: args without the program name.
int renderChart(const std::vector<std::string>& args, std::ostream& err);

} // namespace kestrelon::gui
