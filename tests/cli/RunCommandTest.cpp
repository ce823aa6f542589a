// kestrelon-cli run: a history backtested with its trading system, in process through runCli.

#include "CliTestSupport.h"
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using kestrelon::cli::runCli;
namespace fs = std::filesystem;

namespace {

const std::string kData = KESTRELON_SHARED_DATA;
const std::string kSystems = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/systems";

class RunCommandTest : public ::testing::Test {
protected:
    // Returns the full path, ready to be passed as an argument. Binary mode keeps the line breaks
    // as given, and the temporary stream closes at the end of its statement, so the text is on
    // disk before a run opens the file.
    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Puts the command name in front of the arguments and empties both streams first, so out and
    // err hold the latest run alone. A test that compares two runs has to copy out.str() before it
    // starts the second.
    int run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "run");
        out.str({});
        err.str({});
        return runCli(args, out, err);
    }

    static bool contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

    // Named after the process too: the same test of another build may run at the same time.
    kestrelon::cli::testsupport::TempFolder scratch { "run" };
    // Members are initialised in the order of their declaration, so folder has to stay below
    // scratch, whose path it copies.
    const fs::path folder = scratch.path();
    std::ostringstream out, err;
};

TEST_F(RunCommandTest, UsageErrors)
{
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({ "a.txt", "b.txt" }), 2);
    EXPECT_EQ(run({ kData + "/EURUSD_D.txt", "--min-candle", "x" }), 2);
    EXPECT_EQ(run({ kData + "/EURUSD_D.txt", "--deposit", "many" }), 2);
    EXPECT_EQ(run({ kData + "/EURUSD_D.txt", "--ts" }), 2);
    // A trading system that cannot be found counts as a usage error, status 2, while a history
    // that cannot be found ends with status 1 (see MissingHistoryIsReported). The message has to
    // name the file.
    EXPECT_EQ(run({ kData + "/EURUSD_D.txt", "--ts", (folder / "missing.pas").string() }), 2);
    EXPECT_TRUE(contains(err.str(), "missing.pas")) << err.str();
}

TEST_F(RunCommandTest, MissingHistoryIsReported)
{
    EXPECT_EQ(run({ (folder / "none.txt").string() }), 1);
    EXPECT_TRUE(contains(err.str(), "none.txt")) << err.str();
    // Standard output stays empty on failure, so a caller that pipes it gets no partial report.
    EXPECT_TRUE(out.str().empty());
}

TEST_F(RunCommandTest, CompileErrorPrintsTheMessageBoxText)
{
    // The incomplete assignment stands on the third line of the text, after the comment and begin,
    // and the message below has to give that line number.
    const std::string ts = write("broken.pas", "// broken\nbegin\n  SetLot:= ;\nend.\n");
    EXPECT_EQ(run({ kData + "/EURUSD_D.txt", "--ts", ts }), 1);
    EXPECT_EQ(err.str().rfind("Ошибка компиляции в 3:", 0), 0U) << err.str();
    EXPECT_TRUE(out.str().empty());
}

TEST_F(RunCommandTest, RunTimeErrorPrintsTheQuestion)
{
    // The divisor is a variable set to 0, so the script compiles, and the condition on Num puts
    // the division off until candle 3. The failure therefore comes in the middle of a run, with
    // the run-time message instead of the compiler's.
    const std::string ts = write("fails.pas", "// fails\nvar Zero: integer;\nbegin\n  Zero:= 0;\n"
                                              "  if Num = 3 then SetLot:= 1 div Zero;\nend.\n");
    EXPECT_EQ(run({ kData + "/EURUSD_D.txt", "--ts", ts }), 1);
    const std::string text = err.str();
    EXPECT_EQ(text.rfind("Ошибка при выполнении скрипта ТС: ", 0), 0U) << text;
    EXPECT_TRUE(contains(text, "\nОткрыть редактор скрипта ТС?")) << text;
}

TEST_F(RunCommandTest, TemplateRunsWhenNoTradingSystemIsFound)
{
    // Three daily candles in a scratch folder that holds no trading system, and no --ts on the
    // command line: the run has to fall back to the default one. That one gives no signals here,
    // so the trade count is 0 and the account ends at 1000.
    const std::string history
        = write("EURUSD.txt", "<TICKER>,<PER>,<DTYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n"
                              "EURUSD,D,20240102,000000,1.1000,1.1050,1.0950,1.1020,0\n"
                              "EURUSD,D,20240103,000000,1.1020,1.1080,1.1000,1.1060,0\n"
                              "EURUSD,D,20240104,000000,1.1060,1.1070,1.0990,1.1000,0\n");
    ASSERT_EQ(run({ history }), 0) << err.str();
    const std::string text = out.str();
    EXPECT_TRUE(contains(text, "- ТС не найдена, будет использована ТС по умолчанию.")) << text;
    EXPECT_TRUE(contains(text, "04.01.2024 00:00:00 Всего сигналов: 0\n")) << text;
    EXPECT_TRUE(contains(text, "> Достигнут конец истории.\n")) << text;
    EXPECT_TRUE(contains(text, "\nTradeCount: 0\n")) << text;
    EXPECT_TRUE(contains(text, "\nAccount: 1000\n")) << text;
}

TEST_F(RunCommandTest, JsonHasEveryKey)
{
    ASSERT_EQ(run({ kData + "/EURUSD_D.txt", "--ts", kSystems + "/ma_cross.pas", "--last-candle", "400", "--json" }), 0)
        << err.str();
    const std::string json = out.str();
    // The search below puts a quote on both sides of the key and a colon after it, so a longer key
    // cannot stand in for a shorter one: \"DPF\": does not satisfy the search for \"PF\":.
    for (const char* key : { "Num",
                             "Cnt",
                             "TradeCount",
                             "WinCount",
                             "LossCount",
                             "Advantage",
                             "WinStreak",
                             "LossStreak",
                             "MaxWinStreak",
                             "MaxLossStreak",
                             "GrossProfitPips",
                             "GrossLossPips",
                             "PipsProfit",
                             "AvgWinPips",
                             "AvgLossPips",
                             "MaxWinPips",
                             "MaxLossPips",
                             "ExpectedPips",
                             "GrossProfitUSD",
                             "GrossLossUSD",
                             "USDProfit",
                             "MaxWinUSD",
                             "MaxLossUSD",
                             "OnePercent",
                             "GrossProfitPerc",
                             "GrossLossPerc",
                             "PercProfit",
                             "MaxPips",
                             "PipsMIDD",
                             "MaxAccount",
                             "USDMIDD",
                             "PercMIDD",
                             "PF",
                             "DPF",
                             "FV",
                             "Account",
                             "Removal",
                             "Payment",
                             "OpenLot",
                             "Log",
                             "Orders",
                             "PositionMarks" })
        EXPECT_TRUE(contains(json, "\"" + std::string(key) + "\":")) << key;
    // Num is the candle where --last-candle stopped the run, Cnt the size of the whole history:
    // the option ends the run early but does not shorten the history the script sees.
    EXPECT_EQ(json.rfind("{\"Num\":400,\"Cnt\":5015,", 0), 0U) << json.substr(0, 200);
    EXPECT_TRUE(contains(json, "\"> Достигнута точка окончания обработки.\"")) << json.substr(0, 400);
    // Two brackets in a row need at least one mark inside the list; an empty list would not match.
    EXPECT_TRUE(contains(json, "\"PositionMarks\":[[")) << "the crossover traded";
}

TEST_F(RunCommandTest, DepositLotAndMinCandleReachTheScript)
{
    // The script logs at one candle only, the one equal to MinCandle, so a single line shows that
    // the lot text, the deposit and the first candle all arrived. The closing statistics then show
    // --last-candle at work with Num: 12.
    const std::string ts
        = write("show.pas", "// show\nbegin\n  if Num = MinCandle then\n"
                            "    AddToLog(LotParam + ' ' + FloatToStr(StartAccount) + ' ' + IntToStr(Num));\n"
                            "end.\n");
    ASSERT_EQ(run({ kData + "/EURUSD_D.txt", "--ts", ts, "--deposit", "2500", "--lot", "Дх2", "--min-candle", "10",
                    "--last-candle", "12" }),
              0)
        << err.str();
    EXPECT_TRUE(contains(out.str(), " Дх2 2500 10\n")) << out.str();
    EXPECT_TRUE(contains(out.str(), "\nNum: 12\n")) << out.str();
}

TEST_F(RunCommandTest, PeriodConvertsTheHistoryBeforeTheRun)
{
    // Num = Cnt holds on the last candle alone, so the log gets one line, written with the period
    // and the candle count the script sees after the conversion.
    const std::string ts
        = write("count.pas", "// count\nbegin\n  if Num = Cnt then AddToLog(Period + ' ' + IntToStr(Cnt));\nend.\n");
    ASSERT_EQ(run({ kData + "/EURUSD_240.txt", "--ts", ts, "--period", "день" }), 0) << err.str();
    const std::string text = out.str();
    EXPECT_TRUE(contains(text, " день ")) << text;
    EXPECT_FALSE(contains(text, "\nCnt: 25848\n")) << "converted to days";
}

// One crossover script in another syntax. The name becomes the suffix of the test's name, so it
// may hold only letters, digits and underscores; syntaxType is the value written into the [Config]
// section.
struct SyntaxCase {
    const char* name;
    const char* file;
    const char* syntaxType;
};

const SyntaxCase kSyntaxCases[] = {
    { "cpp_script", "ma_cross.cpps", "C++Script" },
    { "jscript", "ma_cross.js", "JScript" },
    { "basic_script", "ma_cross.vb", "BasicScript" },
};

// WithParamInterface adds GetParam() without a test base of its own. RunCommandTest already
// derives from ::testing::Test, and TestWithParam would bring in that base a second time.
class RunSyntaxTest : public RunCommandTest, public ::testing::WithParamInterface<SyntaxCase> { };

// A trading-system file names its syntax in [Config]; the same crossover in another syntax gives
// the same JSON as the PascalScript one, apart from the line naming the attached file.
TEST_P(RunSyntaxTest, SameRunAsPascalScript)
{
    std::ifstream source(kSystems + "/" + GetParam().file, std::ios::binary);
    std::stringstream text;
    text << source.rdbuf();
    // The file is called system.pas whatever the syntax, so the extension gives no hint and
    // SyntaxType alone has to select the compiler. The blank line start before [Config] keeps the
    // section header off the script's last line.
    const std::string ts = write("system.pas", text.str() + "\n[Config]\nSyntaxType=" + GetParam().syntaxType + "\n");
    ASSERT_EQ(run({ kData + "/EURUSD_D.txt", "--ts", ts, "--last-candle", "1500", "--json" }), 0) << err.str();
    // Copied now, because the next run empties the stream.
    std::string other = out.str();
    ASSERT_EQ(run({ kData + "/EURUSD_D.txt", "--ts", kSystems + "/ma_cross.pas", "--last-candle", "1500", "--json" }), 0);
    std::string pascal = out.str();
    // Cuts the JSON string that names the attached file, from its opening quote to its closing
    // one. With the quotes at 10 and 40 it erases 40 - 10 + 1 = 31 characters; searching from
    // start + 1 skips the opening quote. The comma beside the string stays, in both outputs alike,
    // so the results remain comparable though they are no longer strict JSON. Text without the
    // line comes back unchanged.
    const auto dropAttachLine = [](std::string json) {
        const std::size_t start = json.find("\"> - Подключена ТС: ");
        return start == std::string::npos ? json : json.erase(start, json.find('"', start + 1) - start + 1);
    };
    EXPECT_EQ(dropAttachLine(other), dropAttachLine(pascal));
    // Two runs without a single trade would also be equal; a reversal in the log shows that the
    // comparison covered real trading.
    EXPECT_TRUE(contains(pascal, "ПЕРЕВОРОТ"));
}

INSTANTIATE_TEST_SUITE_P(Cli, RunSyntaxTest, ::testing::ValuesIn(kSyntaxCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(RunCommandTest, IniSettingsApply)
{
    // Both limits come from the INI file alone, as the command line names neither: the script logs
    // at candle 5 and the statistics end at candle 7.
    const std::string ini = write("kestrelon.ini", "[Config]\nMinCandle=5\nLastCandle=7\n");
    const std::string ts
        = write("first.pas", "// first\nbegin\n  if Num = MinCandle then AddToLog('first ' + IntToStr(Num));\nend.\n");
    ASSERT_EQ(run({ kData + "/EURUSD_D.txt", "--ts", ts, "--ini", ini }), 0) << err.str();
    EXPECT_TRUE(contains(out.str(), "first 5\n")) << out.str();
    EXPECT_TRUE(contains(out.str(), "\nNum: 7\n")) << out.str();
}

} // namespace

namespace {

TEST_F(RunCommandTest, DumpsBytecodeAndTracesInstructions)
{
    const std::string history = std::string(KESTRELON_SOURCE_DIR) + "/samples/GBPUSD.txt";
    const std::string system = std::string(KESTRELON_SOURCE_DIR) + "/samples/GBPUSD.pas";
    ASSERT_EQ(run({ history, "--ts", system, "--dump-bytecode" }), 0) << err.str();
    EXPECT_TRUE(contains(out.str(), "function 0 (main)"));
    EXPECT_TRUE(contains(out.str(), "CallHost"));                  // Get(_Close), Move(...) are host calls
    EXPECT_FALSE(contains(out.str(), "Достигнут конец истории.")); // nothing ran

    // The trace goes to standard error, which leaves the usual statistics on standard output. Two
    // candles are enough to show both and keep the trace short.
    ASSERT_EQ(run({ history, "--ts", system, "--trace", "--last-candle", "2" }), 0) << err.str();
    EXPECT_TRUE(contains(err.str(), "(main)"));
    EXPECT_TRUE(contains(out.str(), "Num: 2"));
}

} // namespace

namespace {

// The second run of a history reads its cached candles: the same output to the byte; --no-cache
// neither reads nor writes the cache; --timing reports on standard error only.
TEST_F(RunCommandTest, CachedHistoryGivesTheSameOutput)
{
    const char* previous = std::getenv("XDG_CACHE_HOME");
    // Copied before setenv below, which may invalidate the pointer getenv returned. Afterwards
    // previous serves only to tell whether the variable existed.
    const std::string saved = previous ? previous : "";
    const fs::path cache = folder / "cache";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string history = write("EURUSD_240.txt", [] {
        std::ifstream in(kData + "/EURUSD_240.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    const std::string ts = kSystems + "/ma_cross.pas";
    // The order of the three runs matters. This one gives the reference output and must leave no
    // cache folder behind; the next one fills the cache, and the third finds it filled. Had a
    // caching run come first, the check that the folder does not exist would fail.
    ASSERT_EQ(run({ history, "--ts", ts, "--no-cache" }), 0) << err.str();
    const std::string uncached = out.str();
    EXPECT_FALSE(fs::exists(cache / "kestrelon"));
    ASSERT_EQ(run({ history, "--ts", ts }), 0) << err.str();
    EXPECT_EQ(out.str(), uncached);
    ASSERT_TRUE(fs::exists(cache / "kestrelon"));
    EXPECT_FALSE(fs::is_empty(cache / "kestrelon"));
    ASSERT_EQ(run({ history, "--ts", ts, "--timing" }), 0) << err.str();
    // Equal to the byte even with --timing, so the timing lines cannot have gone to standard
    // output.
    EXPECT_EQ(out.str(), uncached);
    EXPECT_TRUE(contains(err.str(), "candles/s")) << err.str();
    EXPECT_TRUE(contains(err.str(), "load ")) << err.str();
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    // The saved text is empty both for a variable that was unset and for one set to nothing; only
    // the null pointer tells them apart, and an unset variable has to be removed again.
    if (!previous)
        ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
