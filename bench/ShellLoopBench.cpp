// The workbench's run loop as the user starts it, against the same loop without windows.
// Workloads, each over ../shared/data/EURUSD_60.txt (32668 candles) and EURUSD_1.txt (745077):
//  - GuiLoop: the main window (offscreen unless QT_QPA_PLATFORM says otherwise) with the chart
//    window shown; acLoop is triggered as by F8 and the event loop then runs until the window has
//    shown the result (log, status, picture). VisualLoop "0". Times the loop from its first
//    candle, the event loop turning time-sliced inside it, and the final refresh of the windows.
//  - CoreLoop: what `kestrelon-cli run` does after loading: the run driver's acLoop on a headless
//    session of the same history and trading system.
// The trading system (bench/systems/frequent_trader.pas) reverses its position every 10 candles
// with a stop order and draws 3 layers; start deposit 100000. Counter: candles per second.
// The history and the compile are outside the timed loop.
//
// Measured (Release, offscreen, 15-core machine shared by other builds, load about 30; medians of
// 5): EURUSD_60 GuiLoop 1.04 M candles/s, CoreLoop 1.34 M/s; EURUSD_1 GuiLoop 0.99 M/s, CoreLoop
// 1.51 M/s. `kestrelon-cli run` of the same files (load, run and print, hyperfine): 59 ms and
// 920 ms, that is 0.55 M and 0.81 M candles/s. The window's share of a loop is now the event loop
// every 10 ms, the status texts once a frame and the picture and monitor four times a second; the
// chart log costs nothing per line (it paints from the core's log).

#include "core/dealer/RunDriver.h"
#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "core/script/TradingSystemSession.h"
#include "gui/app/Actions.h"
#include "gui/app/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <memory>

using namespace kestrelon;

namespace {

const std::string kData = KESTRELON_SHARED_DATA;
const std::string kSystem = std::string(KESTRELON_SOURCE_DIR) + "/bench/systems/frequent_trader.pas";
const char* const kHistories[] = { "EURUSD_60", "EURUSD_1" };

QApplication& application()
{
    static int argc = 1;
    static char name[] = "kestrelon-bench";
    static char* argv[] = { name, nullptr };
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void GuiLoop(benchmark::State& state)
{
    application();
    const std::string history = kHistories[state.range(0)];
    // The history's trading system is found in the scripts folder under the history's name.
    QTemporaryDir folder;
    QFile::copy(QString::fromStdString(kSystem), folder.filePath(QString::fromStdString(history + ".pas")));
    {
        std::ofstream ini(folder.filePath(QStringLiteral("kestrelon.ini")).toStdString());
        ini << "[Config]\nScriptsPath=" << folder.path().toStdString() << "/\nVisualLoop=0\n"
            << "[MainForm]\nStartAccount=100000\n";
    }
    gui::MainWindow window(folder.filePath(QStringLiteral("kestrelon.ini")));
    window.setErrorSink([&](const QString& message) { state.SkipWithError(message.toStdString().c_str()); });
    window.applyLayout();
    window.show();
    window.restoreDesktop();
    if (!window.openHistory(QString::fromStdString(kData + "/" + history + ".txt")))
        return;
    QCoreApplication::processEvents();
    core::Chart& chart = *window.workbench().currentChart();
    QAction* loop = window.actions().action("acLoop");
    for (auto _ : state) {
        loop->trigger();
        QCoreApplication::processEvents();
    }
    state.counters["candles/s"] = benchmark::Counter(
        static_cast<double>(chart.cnt()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["deals"] = static_cast<double>(chart.trading.statistics.tradeCount);
    state.counters["log_lines"] = static_cast<double>(chart.log.size());
    window.setErrorSink({});
    window.hide();
}

void CoreLoop(benchmark::State& state)
{
    const std::string history = kHistories[state.range(0)];
    core::SessionOptions options;
    options.history = kData + "/" + history + ".txt";
    options.tradingSystem = kSystem;
    options.deposit = "100000";
    options.runAfterLoad = false;
    auto session = core::TradingSystemSession::open(options);
    if (!session) {
        state.SkipWithError(session.error().message.c_str());
        return;
    }
    core::Chart& chart = (*session)->chart();
    for (auto _ : state)
        (*session)->driver().runLoop(core::LoopKind::Loop);
    state.counters["candles/s"] = benchmark::Counter(
        static_cast<double>(chart.cnt()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["deals"] = static_cast<double>(chart.trading.statistics.tradeCount);
    state.counters["log_lines"] = static_cast<double>(chart.log.size());
}

BENCHMARK(GuiLoop)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CoreLoop)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
