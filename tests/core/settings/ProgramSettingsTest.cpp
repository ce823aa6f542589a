/*
 * Checks the program settings kept in section Config: their defaults, their storage, the numbers
 * derived from them and their reset. Most tests pass an IniFile through loadSettings, which yields
 * the settings, a list of problems and the minimum deposit, or through saveSettings, which returns
 * that deposit or an error. Many settings stay as typed text and are converted only when asked
 * for, so unusable text can be kept while a fallback number is used. The last two tests cover
 * restoreDefaults, which also affects the chart profile and trading system keys that share the
 * section.
 */
#include "core/settings/ProgramSettings.h"
#include "core/settings/HistoryProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrelon::core;

namespace {

// The folder ends with a slash, yet the expected scripts path has just one before Scripts, so
// joining must not double it. The number is the tooltip colour that serves as the default for
// InfoBkColor.
const SettingsEnvironment kEnvironment { "/opt/kestrelon/", 14811135 };

struct DefaultCase {
    const char* name;
    const char* key;
    const char* stored;
};

// ScriptsPath and InfoBkColor follow from kEnvironment, while the other rows hold fixed defaults.
// The currency pairs are only sampled here; their full set of keys is checked by the order test.
constexpr DefaultCase kDefaultCases[] = {
    { "auto_run_idloader_off", "AutoRunIDLoader", "0" },
    { "swap_to_log_off", "SwapToLog", "0" },
    { "backup_on", "CreateBackup", "1" },
    { "scripts_beside_program", "ScriptsPath", "/opt/kestrelon/Scripts" },
    { "tooltip_colour", "InfoBkColor", "14811135" },
    { "stuck_size", "StuckSize", "100" },
    { "visual_loop", "VisualLoop", "0" },
    { "min_lot", "MinLot", "1000" },
    { "max_lot", "MaxLot", "10000000" },
    { "leverage", "Marga", "100" },
    { "second_leverage_threshold", "Marga2Depo", "200000" },
    { "second_leverage", "Marga2", "20" },
    { "chf_long_swap", "USD/CHF_Long", "0" },
    { "aud_short_swap", "AUD/USD_Short", "0" },
    { "jpy_spread", "USD/JPY_Spread", "4" },
    { "nzd_spread", "NZD/USD_Spread", "4" },
    { "candle_path_of_the_candle_colour", "OppositeCandlePath", "0" },
    { "script_memory_budget", "ScriptMemoryMB", "256" },
};

class SettingsDefaultTest : public ::testing::TestWithParam<DefaultCase> { };

// A first start without an INI file shows all defaults; "ОК" writes them all.
TEST_P(SettingsDefaultTest, FirstStartWritesDefault)
{
    IniFile ini;
    // Loading from an empty file must supply each default, since the save that follows can write
    // only what the loaded settings hold.
    const LoadedSettings loaded = loadSettings(ini, kEnvironment);
    ASSERT_TRUE(saveSettings(ini, loaded.settings));
    EXPECT_EQ(ini.value("Config", GetParam().key).value_or("<absent>"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingsDefaultTest, ::testing::ValuesIn(kDefaultCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(ProgramSettingsTest, KeysAreWrittenInStatedOrder)
{
    IniFile ini;
    ASSERT_TRUE(saveSettings(ini, ProgramSettings::defaults(kEnvironment)));
    std::vector<std::string> expected { "AutoRunIDLoader", "SwapToLog", "CreateBackup", "ScriptsPath",
                                        "InfoBkColor",     "StuckSize", "VisualLoop",   "MinLot",
                                        "MaxLot",          "Marga",     "Marga2Depo",   "Marga2" };
    // The order of the pairs is part of the stored format. It also matches the index into
    // settings.swaps as used in the tests below, where 1 is EUR/USD and 3 is USD/JPY.
    const char* pairs[] = { "USD/CHF", "EUR/USD", "GBP/USD", "USD/JPY", "USD/CAD", "NZD/USD", "AUD/USD" };
    // The suffix is the outer loop, so the keys are grouped by kind and not by pair: seven _Long
    // keys come first, then seven _Short and seven _Spread, 21 in all.
    for (const char* suffix : { "_Long", "_Short", "_Spread" }) {
        for (const char* pair : pairs)
            expected.push_back(std::string(pair) + suffix);
    }
    expected.push_back("OppositeCandlePath");
    expected.push_back("ScriptMemoryMB");
    EXPECT_EQ(ini.keys("Config"), expected);
}

TEST(ProgramSettingsTest, StoredValuesRoundTrip)
{
    // Each value set below differs from its default, so a setting lost on the way would come back
    // as the default and fail its check.
    ProgramSettings settings = ProgramSettings::defaults(kEnvironment);
    settings.autoRunIdLoader = true;
    settings.swapToLog = true;
    settings.createBackup = false;
    settings.scriptsPath = "/home/trader/ТС";
    settings.infoBkColor = 255;
    settings.stuckSize = "12";
    settings.visualLoop = "250";
    settings.minLot = "10000";
    settings.maxLot = "1000000";
    settings.marga = "50";
    settings.marga2Depo = "100000";
    settings.marga2 = "10";
    // The three texts are the long swap, the short swap and the spread, in that order, for
    // USD/JPY.
    settings.swaps[3] = { "-1.5", "0.7", "3" };
    settings.oppositeCandlePath = true;
    settings.scriptMemoryMB = 64;
    IniFile ini;
    ASSERT_TRUE(saveSettings(ini, settings));

    const LoadedSettings loaded = loadSettings(IniFile::fromText(ini.toText()), kEnvironment);
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_TRUE(loaded.settings.autoRunIdLoader);
    EXPECT_TRUE(loaded.settings.swapToLog);
    EXPECT_TRUE(loaded.settings.oppositeCandlePath);
    // The setting counts megabytes and the result counts bytes, so 64 becomes 67108864.
    EXPECT_EQ(loaded.settings.scriptMemoryBytes(), 64U * 1024 * 1024);
    EXPECT_FALSE(loaded.settings.createBackup);
    EXPECT_EQ(loaded.settings.scriptsPath, "/home/trader/ТС");
    EXPECT_EQ(loaded.settings.infoBkColor, 255);
    EXPECT_EQ(loaded.settings.stuckSize, "12");
    EXPECT_EQ(loaded.settings.visualLoop, "250");
    EXPECT_EQ(loaded.settings.minLot, "10000");
    EXPECT_EQ(loaded.settings.maxLot, "1000000");
    EXPECT_EQ(loaded.settings.marga2Depo, "100000");
    EXPECT_EQ(loaded.settings.marga2, "10");
    EXPECT_DOUBLE_EQ(loaded.settings.swapLong("USD/JPY"), -1.5);
    EXPECT_DOUBLE_EQ(loaded.settings.swapShort("USD/JPY"), 0.7);
    EXPECT_DOUBLE_EQ(loaded.settings.spreadPips("USD/JPY"), 3.0);
    // EUR/USD was not changed and must keep the default spread of 4, which shows that the edit
    // stayed with its own pair.
    EXPECT_DOUBLE_EQ(loaded.settings.spreadPips("EUR/USD"), 4.0);
    EXPECT_EQ(loaded.minDeposit, 200); // 10000 / 50
}

// The minimum deposit is the smallest lot divided by the leverage, rounded up to a whole number.
// Both inputs are texts, so the cases also cover what replaces a text that cannot be used.
struct DepositCase {
    const char* name;
    const char* minLot;
    const char* marga;
    std::int64_t expected;
};

// A lot of 5000 is a number but no item of the list, so 1000 is used and 1000 / 100 gives 10. The
// leverage text "x1" is replaced by 100, so 10000 / 100 gives 100.
constexpr DepositCase kDepositCases[] = {
    { "default_leverage", "1000", "100", 10 },
    { "rounds_up", "1000", "30", 34 }, // 1000 / 30 = 33.3 -> 34
    { "exact_quotient", "100000", "200", 500 },
    { "unknown_lot_uses_list_default", "5000", "100", 10 },
    { "leverage_text_not_number_uses_100", "10000", "x1", 100 },
};

class MinDepositTest : public ::testing::TestWithParam<DepositCase> { };

TEST_P(MinDepositTest, DerivedOnReadAndWrite)
{
    IniFile ini;
    ini.writeString("Config", "MinLot", GetParam().minLot);
    ini.writeString("Config", "Marga", GetParam().marga);
    const LoadedSettings loaded = loadSettings(ini, kEnvironment);
    EXPECT_EQ(loaded.minDeposit, GetParam().expected);
    // Saving the settings just loaded must return the same deposit, so the two paths cannot drift
    // apart in rounding or fallbacks.
    const auto saved = saveSettings(ini, loaded.settings);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.value(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Leverage, MinDepositTest, ::testing::ValuesIn(kDepositCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(ProgramSettingsTest, ZeroLeverageIsRejectedBeforeAnythingIsWritten)
{
    IniFile ini;
    ASSERT_TRUE(saveSettings(ini, ProgramSettings::defaults(kEnvironment)));
    // This snapshot of the whole file lets the last check notice a change to any key and not just
    // to Marga.
    const std::string before = ini.toText();
    ProgramSettings settings = ProgramSettings::defaults(kEnvironment);
    settings.marga = "0";
    // A second changed setting makes a partial save visible: had the leverage been tested only on
    // reaching its key, StuckSize might already be stored as 7.
    settings.stuckSize = "7";
    const auto saved = saveSettings(ini, settings);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().where, "Marga");
    EXPECT_NE(saved.error().message.find("Кредитное плечо 1:0"), std::string::npos);
    EXPECT_EQ(ini.toText(), before);
}

// Reading is more lenient than saving. A stored zero leverage does not fail the load; it is
// reported as a problem and replaced by "100", so the deposit can still be worked out as 1000 /
// 100 = 10.
TEST(ProgramSettingsTest, StoredZeroLeverageReadsAsDefaultWithProblem)
{
    IniFile ini;
    ini.writeString("Config", "Marga", "0");
    const LoadedSettings loaded = loadSettings(ini, kEnvironment);
    ASSERT_EQ(loaded.problems.size(), 1U);
    EXPECT_EQ(loaded.problems[0].where, "Marga");
    EXPECT_EQ(loaded.settings.marga, "100");
    EXPECT_EQ(loaded.minDeposit, 10);
}

// An unknown lot text is kept, unlike a zero leverage. The index is empty because no list item
// matches, the value falls back to 1000 or 10000000, and the typed text is still what gets saved.
TEST(ProgramSettingsTest, LotTextThatIsNoItemLeavesListEmptyAndIsKept)
{
    IniFile ini;
    ini.writeString("Config", "MinLot", "5000");
    ini.writeString("Config", "MaxLot", "abc");
    const LoadedSettings loaded = loadSettings(ini, kEnvironment);
    EXPECT_FALSE(loaded.settings.minLotIndex().has_value());
    EXPECT_FALSE(loaded.settings.maxLotIndex().has_value());
    EXPECT_EQ(loaded.settings.minLotValue(), 1000);
    EXPECT_EQ(loaded.settings.maxLotValue(), 10000000);
    // Writing to a fresh file proves that the texts come from the settings and are not left over
    // from the input.
    IniFile written;
    ASSERT_TRUE(saveSettings(written, loaded.settings));
    EXPECT_EQ(written.value("Config", "MinLot"), "5000");
    EXPECT_EQ(written.value("Config", "MaxLot"), "abc");
}

TEST(ProgramSettingsTest, LotItemSelectsItsIndex)
{
    ProgramSettings settings;
    // The smallest lot is set above the largest one. Each text is looked up on its own, so neither
    // index nor value is adjusted to fit the other.
    settings.minLot = "100000";
    settings.maxLot = "1000";
    EXPECT_EQ(settings.minLotIndex(), 2);
    EXPECT_EQ(settings.maxLotIndex(), 0);
    EXPECT_EQ(settings.minLotValue(), 100000);
    EXPECT_EQ(settings.maxLotValue(), 1000);
}

// The fallback belongs to the field, so one kind of bad text gives different numbers: 20 for the
// second leverage, 0 for a swap, 4 for a spread. The text "2e5x" is rejected as a whole and its
// numeric beginning is not used. A pair outside the table gets a spread of 0 and not the default
// 4.
TEST(ProgramSettingsTest, TextsThatAreNoNumbersUseTheFieldRule)
{
    ProgramSettings settings;
    settings.marga2 = "";
    settings.marga2Depo = "2e5x";
    settings.visualLoop = "fast";
    settings.stuckSize = "";
    settings.swaps[1] = { "abc", "", "" };
    EXPECT_EQ(settings.marga2Value(), 20);
    EXPECT_EQ(settings.marga2DepoValue(), 200000);
    EXPECT_EQ(settings.visualLoopValue(), 0);
    EXPECT_EQ(settings.stuckSizeValue(), 0); // leaving StuckSize empty gives "0", not its default
    EXPECT_DOUBLE_EQ(settings.swapLong("EUR/USD"), 0.0);
    EXPECT_DOUBLE_EQ(settings.swapShort("EUR/USD"), 0.0);
    EXPECT_DOUBLE_EQ(settings.spreadPips("EUR/USD"), 4.0);
    EXPECT_DOUBLE_EQ(settings.spreadPips("EUR/GBP"), 0.0); // pairs outside the table
    EXPECT_DOUBLE_EQ(settings.swapLong("EUR/GBP"), 0.0);
}

TEST(ProgramSettingsTest, UnreadableBooleanAndColourKeepDefaults)
{
    IniFile ini;
    ini.writeString("Config", "CreateBackup", "yes");
    ini.writeString("Config", "InfoBkColor", "light");
    const LoadedSettings loaded = loadSettings(ini, kEnvironment);
    EXPECT_TRUE(loaded.settings.createBackup);
    // The fallback is the colour passed in with kEnvironment, so it changes with the environment
    // given to loadSettings.
    EXPECT_EQ(loaded.settings.infoBkColor, 14811135);
}

// A null stored text means that the key is not written at all, which is a different case from a
// stored text that is no number.
struct ScriptMemoryCase {
    const char* name;
    const char* stored;
    std::size_t megabytes;
};

// Zero and negative sizes go to the default of 256 and are not raised to some smallest budget.
// Large ones are capped at 1024 * 1024 megabytes, so 99999999 reads as 1048576.
constexpr ScriptMemoryCase kScriptMemoryCases[] = {
    { "as_stored", "8", 8 },
    { "absent_is_the_default", nullptr, 256 },
    { "zero_is_the_default", "0", 256 },
    { "negative_is_the_default", "-16", 256 },
    { "text_is_the_default", "lots", 256 },
    { "above_a_terabyte_is_a_terabyte", "99999999", 1024 * 1024 },
};

class ScriptMemorySettingTest : public ::testing::TestWithParam<ScriptMemoryCase> { };

TEST_P(ScriptMemorySettingTest, ReadAsBudgetInBytes)
{
    IniFile ini;
    if (GetParam().stored != nullptr)
        ini.writeString("Config", "ScriptMemoryMB", GetParam().stored);
    const LoadedSettings loaded = loadSettings(ini, kEnvironment);
    // The product is computed in std::size_t because megabytes has that type. The capped case
    // needs 2 to the power of 40, which would not fit in 32 bits.
    EXPECT_EQ(loaded.settings.scriptMemoryBytes(), GetParam().megabytes * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Values, ScriptMemorySettingTest, ::testing::ValuesIn(kScriptMemoryCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// The hint follows the current lot text without a load or save in between. With the default
// leverage of 100, a lot of 1000 gives 10 and a lot of 10000 gives 100.
TEST(ProgramSettingsTest, MinimumLotHint)
{
    ProgramSettings settings;
    EXPECT_EQ(settings.minLotHint(), "Минимальный депозит: 10$");
    settings.minLot = "10000";
    EXPECT_EQ(settings.minLotHint(), "Минимальный депозит: 100$");
}

TEST(RestoreDefaultsTest, WithChartMakesItsProfileAndSystemTheDefaults)
{
    // Each entry plays one part: Marga has to return to its default, DebugScale and Code_Small
    // have to be replaced, ForeignParams has to vanish, and MainForm and CH_0 have to stay
    // untouched.
    IniFile ini = IniFile::fromText("[MainForm]\nLeft=5\n[Config]\nMarga=50\nDebugScale=7\nCode_Small=3\n"
                                    "[ForeignParams]\nPeriod=14\n[CH_0]\nMinCandle=9\n");
    HistoryProfile chartProfile;
    chartProfile.debugScale = "33";
    bool systemWritten = false;
    // The callback writes into Config, the section being reset. Its 5 must still be there at the
    // end, so it has to run after the old keys are cleared.
    const LoadedSettings loaded = restoreDefaults(ini, kEnvironment, &chartProfile, [&](IniFile& file) {
        systemWritten = true;
        file.writeString("Config", "Code_Small", "5");
    });
    EXPECT_TRUE(systemWritten);
    EXPECT_EQ(loaded.settings.marga, "100");
    EXPECT_EQ(loaded.minDeposit, 10);
    EXPECT_EQ(ini.value("Config", "Marga"), "100");
    EXPECT_EQ(ini.value("Config", "DebugScale"), "33");
    EXPECT_EQ(ini.value("Config", "Code_Small"), "5");
    EXPECT_FALSE(ini.sectionExists("ForeignParams"));
    EXPECT_EQ(ini.value("MainForm", "Left"), "5");
    EXPECT_EQ(ini.value("CH_0", "MinCandle"), "9");
}

// A null profile means no chart is open, and the trading system callback must then not be called.
// The old profile and code keys are removed and not rewritten, while the program settings are
// stored again, which is why StuckSize appears although the input lacked it.
TEST(RestoreDefaultsTest, WithoutChartLeavesBuiltInProfile)
{
    IniFile ini = IniFile::fromText("[Config]\nDebugScale=7\nCode_Small=3\n[ForeignParams]\nPeriod=14\n");
    bool systemWritten = false;
    (void)restoreDefaults(ini, kEnvironment, nullptr, [&](IniFile&) { systemWritten = true; });
    EXPECT_FALSE(systemWritten);
    EXPECT_FALSE(ini.valueExists("Config", "DebugScale"));
    EXPECT_FALSE(ini.valueExists("Config", "Code_Small"));
    EXPECT_EQ(ini.value("Config", "StuckSize"), "100");
    HistoryProfile profile;
    // The "4" is planted so that the "20" read afterwards can come only from the default for a
    // missing key.
    profile.debugScale = "4";
    readProfile(ini, "Config", profile);
    EXPECT_EQ(profile.debugScale, "20");
}

} // namespace
