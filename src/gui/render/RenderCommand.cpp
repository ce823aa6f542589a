/*
 * Draws one candle chart to a PNG from the command line. runRenderCommand sets up Qt and hands the
 * arguments to renderChart, which parses them, opens a trading-system session, positions the
 * session's chart through a ChartView, calculates the layout and lets ChartRenderer paint it. The
 * session owns the chart and the settings used for the scene, so it has to stay open until the
 * picture is painted. A failing step writes its message to the error stream and ends the command
 * with 1.
 */
#include "gui/render/RenderCommand.h"

#include "core/common/NumberFormat.h"
#include "core/history/Periods.h"
#include "core/layout/ChartScene.h"
#include "core/layout/ChartView.h"
#include "core/script/TradingSystemSession.h"
#include "gui/render/ChartRenderer.h"

#include <QGuiApplication>
#include <QImage>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

namespace kestrelon::gui {

namespace {

constexpr const char* kUsage
    = "usage: kestrelon --render HISTORY [--ts FILE] [--ini FILE] [--scale N] [--step N] [--compression N]"
      " [--bg-period NAME] [--size WxH] [--candle N] -o OUT.png";

struct RenderOptions {
    core::SessionOptions session;
    int scale = 100;
    std::optional<int> step;        // UpDownStepRates; the period's default step without it
    std::optional<int> compression; // UpDownRatesDelim; 5 without it
    std::string bgPeriod;           // the background period, a period name ("неделя")
    int width = 1200;
    int height = 600;
    std::optional<int> candle;
    std::string output;
};

// The range is checked on the 64-bit value before it is narrowed to int. Text that is no number
// and a number out of range both give nullopt, so the caller has one case to report.
std::optional<int> wholeNumber(const std::string& text, int minimum, int maximum)
{
    const std::optional<std::int64_t> value = core::parseInteger(text);
    if (!value || *value < minimum || *value > maximum)
        return std::nullopt;
    return static_cast<int>(*value);
}

// Walks the arguments once: an option takes the argument after it as its value, whatever that
// looks like, and anything without a leading dash is collected as a file name. A repeated option
// overwrites the earlier one. What depends on the whole line (exactly one history, an output file,
// an existing trading-system file) is checked after the loop.
core::Result<RenderOptions> parse(const std::vector<std::string>& args)
{
    RenderOptions options;
    std::vector<std::string> positional;
    const auto fail = [](const std::string& message) { return core::makeError("usage", message); };
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg == "--render")
            continue;
        // rfind with position 0 looks at the start of the text alone, so a dash inside a file name
        // does not make it an option.
        if (arg.rfind("-", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        if (k + 1 >= args.size())
            return fail(arg + " needs a value");
        const std::string& value = args[++k];
        if (arg == "--ts") {
            options.session.tradingSystem = value;
        } else if (arg == "--ini") {
            options.session.ini = value;
        } else if (arg == "--scale") {
            const std::optional<int> scale = wholeNumber(value, 1, 10000);
            if (!scale)
                return fail("--scale needs a whole number from 1 to 10000, was \"" + value + "\"");
            options.scale = *scale;
        } else if (arg == "--step" || arg == "--compression") {
            const bool step = arg == "--step";
            // Compression may be 0 while a step may not: "--compression 0" passes and "--step 0"
            // is refused.
            const std::optional<int> position = wholeNumber(value, step ? 1 : 0, step ? 1000 : 99);
            if (!position)
                return fail(arg + (step ? " needs a whole number from 1 to 1000" : " needs a whole number from 0 to 99")
                            + ", was \"" + value + "\"");
            (step ? options.step : options.compression) = position;
        } else if (arg == "--bg-period") {
            if (core::periodIndex(value) < 0)
                return fail("--bg-period needs a period name, was \"" + value + "\"");
            options.bgPeriod = core::periodName(value);
        } else if (arg == "--size") {
            // "1200x600" splits at position 4 into "1200" and "600"; without an x both halves
            // become nullopt and share one message.
            const std::size_t x = value.find('x');
            const std::optional<int> width
                = x == std::string::npos ? std::nullopt : wholeNumber(value.substr(0, x), 100, 20000);
            const std::optional<int> height
                = x == std::string::npos ? std::nullopt : wholeNumber(value.substr(x + 1), 60, 20000);
            if (!width || !height)
                return fail("--size needs WIDTHxHEIGHT (at least 100x60), was \"" + value + "\"");
            options.width = *width;
            options.height = *height;
        } else if (arg == "--candle") {
            // The upper limit merely keeps the number within int. Whether the history has that
            // many candles is known once it is loaded, so renderChart checks that.
            options.candle = wholeNumber(value, 1, 1 << 30);
            if (!options.candle)
                return fail("--candle needs a candle number, was \"" + value + "\"");
        } else if (arg == "-o" || arg == "--output") {
            options.output = value;
        } else {
            return fail("unknown option " + arg);
        }
    }
    if (positional.size() != 1)
        return fail("one history file expected");
    if (options.output.empty())
        return fail("the picture's file is missing (-o OUT.png)");
    if (options.session.tradingSystem && !std::filesystem::is_regular_file(*options.session.tradingSystem))
        return fail("no trading-system file \"" + *options.session.tradingSystem + "\"");
    options.session.history = positional.front();
    return options;
}

} // namespace

bool isRenderCommand(int argc, char** argv)
{
    for (int k = 1; k < argc; ++k)
        if (std::strcmp(argv[k], "--render") == 0)
            return true;
    return false;
}

int runRenderCommand(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // must be set before that. A value already given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<std::string> args;
    for (int k = 1; k < argc; ++k)
        args.emplace_back(argv[k]);
    return renderChart(args, std::cerr);
}

// Usage is printed for argument errors alone; later failures come with their own message. The
// image is saved as the last step, so an earlier failure leaves the output file untouched.
int renderChart(const std::vector<std::string>& args, std::ostream& err)
{
    const core::Result<RenderOptions> options = parse(args);
    if (!options) {
        err << "render: " << options.error().message << "\n" << kUsage << "\n";
        return 1;
    }
    core::Result<std::unique_ptr<core::TradingSystemSession>> session = core::TradingSystemSession::open(options->session);
    if (!session) {
        err << session.error().message << "\n";
        return 1;
    }
    core::Chart& chart = (*session)->chart();
    if (chart.cnt() < 1) {
        err << "render: the history has no candles\n";
        return 1;
    }
    // Candles count from 1: with 500 candles, 500 is accepted and 501 refused.
    if (options->candle && *options->candle > chart.cnt()) {
        err << "render: --candle " << *options->candle << " lies beyond the last candle " << chart.cnt() << "\n";
        return 1;
    }
    // The picture is positioned on the candle as the window positions it on the current one.
    // From the start of the history, PositionChart brings the candle to the middle of the picture.
    chart.num = options->candle.value_or(chart.cnt());
    chart.window.horzScroll = 1;
    if (!options->bgPeriod.empty())
        chart.bgPeriod = options->bgPeriod;
    chart.window.vertAutoCorrect = false;
    // The view works on the session's own chart. Size, scale, step and compression are set first,
    // then the position, and calcLayout comes last because its result is what the renderer draws
    // from.
    core::ChartView view(chart);
    view.resize(options->width, options->height);
    view.scaleClicked(options->scale);
    if (options->step)
        view.stepRatesClicked(*options->step);
    if (options->compression)
        view.ratesDelimClicked(*options->compression);
    view.positionChart(false, true);
    const core::Result<core::ChartLayout> layout = view.calcLayout();
    if (!layout) {
        err << layout.error().message << "\n";
        return 1;
    }
    core::ChartSceneOptions scene;
    scene.background = (*session)->workbench().settings.infoBkColor;
    scene.dates = (*session)->workbench().desk.dates;
    QImage image;
    ChartRenderer::repaint(chart, *layout, scene, image);
    // The format is named outright, so the file is a PNG whatever its extension.
    if (!image.save(QString::fromStdString(options->output), "PNG")) {
        err << "render: cannot write \"" << options->output << "\"\n";
        return 1;
    }
    return 0;
}

} // namespace kestrelon::gui
