/*
 * Checks how a chart's display profile is written to an INI section, read back and turned into
 * numbers. One table of keys and default texts drives both the per-key default test and the
 * key-order test, so it has to follow whatever writeProfile emits. Many fields hold the text as
 * typed, and separate tests pin how such text converts when it is empty, zero or no number. The
 * last test passes a chart's profile and its trading system through makeDefaultProfile and reads
 * the result back from section Config.
 */
#include "core/settings/HistoryProfile.h"

#include "core/script/TradingSystemFile.h"
#include "core/settings/SettingsKeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kestrelon::core;

namespace {

// The stored text is compared character by character and not as a number. An empty text means the
// key is written with an empty value, which is a different outcome from a key that is not written
// at all.
struct ProfileDefaultCase {
    const char* key;
    const char* stored;
};

// Every profile key in table order with the text its default is stored as.
const std::vector<ProfileDefaultCase> kProfileTable {
    { "ShowCandles", "1" },
    { "CandleWidth", "1" },
    { "WhiteColor", "16711680" },
    { "BlackColor", "0" },
    { "BGCandleWidth", "2" },
    { "BGWhiteColor", "12639424" },
    { "BGBlackColor", "12639424" },
    { "ShowOrders", "1" },
    { "OrderWidth", "1" },
    { "ExOrderColor", "16711680" },
    { "OrderColor", "128" },
    { "ShowOrdersSign", "0" },
    { "ShowPositions", "1" },
    { "ProfitColor", "32768" },
    { "ProfitWidth", "2" },
    { "LossColor", "128" },
    { "LossWidth", "2" },
    { "ParitetColor", "8388608" },
    { "ParitetWidth", "2" },
    { "ShowPosResult", "1" },
    { "RndVolatile", "" },
    { "RndGap", "" },
    { "RndShadowDelim", "1.3" },
    { "RndBalWhite", "3" },
    { "RndBalBlack", "2" },
    { "LoopAfterHistoryGenerated", "1" },
    { "PanelVisible", "1" },
    { "LoopFromFirst", "1" },
    { "LoopAfterHistoryLoaded", "1" },
    { "AutoUpdateSeconds", "" },
    { "DebugWidth", "1" },
    { "DebugScale", "20" },
    { "ShowGistBargains", "1" },
    { "ShowGistAccount", "1" },
    { "ShowMaxAccountValue", "1" },
    { "ShowAccount", "1" },
    { "GistBargains_color", "0" },
    { "MaxAccountValue_color", "16711680" },
    { "Account_color", "32768" },
    { "GistAccount_positive_color", "32768" },
    { "GistAccount_negative_color", "255" },
    { "ShowFPType", "0" },
    { "ShowFPCount", "5" },
    { "ShowFPColor", "16711680" },
    { "MinCandle", "1" },
    { "LastCandle", "0" },
};

class ProfileDefaultTest : public ::testing::TestWithParam<ProfileDefaultCase> { };

// An absent key reads as its table default whatever the profile held before.
TEST_P(ProfileDefaultTest, AbsentKeyReadsTableDefault)
{
    // Starting from dialogInitial matters for DebugScale: its text there is "4" while the table
    // says "20", so a reader that left the field alone on a missing key would be caught.
    HistoryProfile changed = HistoryProfile::dialogInitial();
    IniFile flipped;
    // Write every other key with a value that differs from its default, then drop this key.
    for (const auto& row : kProfileTable) {
        // "1" turns into "0" and anything else into "1", so "20", "0" and the empty text all
        // become "1" and no row keeps its default.
        const std::string text = std::string(row.stored) == "1" ? "0" : "1";
        flipped.writeString("CH_1", row.key, text);
    }
    // Only this key is absent when the profile is read, so a default that spread to its neighbours
    // or depended on them would show here.
    flipped.deleteKey("CH_1", GetParam().key);
    readProfile(flipped, "CH_1", changed);
    IniFile written;
    writeProfile(written, "Config", changed);
    // The "<absent>" marker keeps an unwritten key apart from one whose default is empty, such as
    // RndGap.
    EXPECT_EQ(written.value("Config", GetParam().key).value_or("<absent>"), GetParam().stored);
}

// The generated test names replace each underscore with x, so Account_color becomes Accountxcolor.
// GoogleTest needs the names to be unique within the suite, so two keys must not become equal
// after this change.
INSTANTIATE_TEST_SUITE_P(Keys, ProfileDefaultTest, ::testing::ValuesIn(kProfileTable), [](const auto& rowInfo) {
    std::string name = rowInfo.param.key;
    for (char& c : name) {
        if (c == '_')
            c = 'x';
    }
    return name;
});

TEST(HistoryProfileTest, WritesKeysInTableOrder)
{
    IniFile ini;
    writeProfile(ini, "Config", HistoryProfile {});
    std::vector<std::string> expected;
    for (const auto& row : kProfileTable)
        expected.emplace_back(row.key);
    // Comparing whole vectors checks the order, the number of keys and the lack of extra ones. A
    // key added to writeProfile needs a table row at the same position.
    EXPECT_EQ(ini.keys("Config"), expected);
}

TEST(HistoryProfileTest, StoredValuesRoundTrip)
{
    HistoryProfile profile;
    profile.showCandles = false;
    profile.candleWidth = "3";
    profile.whiteColor = 65280;
    profile.showPosResult = 2; // the grey third state
    profile.rndVolatile = "25";
    profile.rndGap = "abc"; // kept as typed
    profile.panelVisible = false;
    profile.autoUpdateSeconds = "30";
    profile.showFpType = 1;
    profile.minCandle = "100";
    profile.lastCandle = "900";
    IniFile ini;
    writeProfile(ini, "CH_3", profile);

    HistoryProfile read;
    // Going through toText and fromText tests the serialized form and not just the values held in
    // the first IniFile.
    readProfile(IniFile::fromText(ini.toText()), "CH_3", read);
    EXPECT_FALSE(read.showCandles);
    EXPECT_EQ(read.candleWidth, "3");
    EXPECT_EQ(read.whiteColor, 65280);
    EXPECT_EQ(read.showPosResult, 2);
    EXPECT_EQ(read.rndVolatile, "25");
    EXPECT_EQ(read.rndGap, "abc");
    EXPECT_FALSE(read.panelVisible);
    EXPECT_EQ(read.autoUpdatePeriod(), 30);
    EXPECT_EQ(read.showFpType, 1);
    EXPECT_EQ(read.minCandleValue(), 100);
    EXPECT_EQ(read.lastCandleValue(), 900);
    IniFile again;
    writeProfile(again, "CH_3", read);
    // The second write must give identical text, which also covers the fields that have no check
    // of their own above, such as the order and position colours.
    EXPECT_EQ(again.toText(), ini.toText());
}

TEST(HistoryProfileTest, MissingDebugScaleGivesTwentyNotDialogInitial)
{
    HistoryProfile profile = HistoryProfile::dialogInitial();
    EXPECT_EQ(profile.debugScale, "4");
    // The section exists but holds a single key, so defaults have to be filled in key by key and
    // not only when the whole section is missing.
    readProfile(IniFile::fromText("[CH_0]\nShowCandles=1\n"), "CH_0", profile);
    EXPECT_EQ(profile.debugScale, "20");
    EXPECT_EQ(profile.debugWidth, "1");
    EXPECT_EQ(profile.exOrderColor, 16711680);
}

// loadCandles is a member of the profile, yet neither direction may transfer it. The stored "7" is
// planted after writing to show that reading ignores the key and leaves "500" in place.
TEST(HistoryProfileTest, LoadingLimitIsNotAProfileKey)
{
    HistoryProfile profile;
    profile.loadCandles = "500";
    IniFile ini;
    writeProfile(ini, "Config", profile);
    EXPECT_FALSE(ini.valueExists("Config", kLoadCandlesKey));
    ini.writeString("Config", kLoadCandlesKey, "7");
    readProfile(ini, "Config", profile);
    EXPECT_EQ(profile.loadCandles, "500");
}

// One text is put into three fields. lastCandle is the expected result for both the last candle
// and the loading limit, because the two share a rule, while minCandle has its own fallback.
struct RangeCase {
    const char* name;
    const char* text;
    std::int64_t minCandle;
    std::int64_t lastCandle;
};

// Text that gives no positive number falls back to 1 for the first candle and to 0 for the other
// two, so "-4" gives 1, 0 and 0. Blanks around a number are accepted, as " 7 " gives 7.
constexpr RangeCase kRangeCases[] = {
    { "plain", "12", 12, 12 },  { "empty", "", 1, 0 },        { "zero", "0", 1, 0 },
    { "negative", "-4", 1, 0 }, { "not_number", "ab", 1, 0 }, { "blanks", " 7 ", 7, 7 },
};

class RunRangeTest : public ::testing::TestWithParam<RangeCase> { };

TEST_P(RunRangeTest, TextsConvertWithFieldRule)
{
    HistoryProfile profile;
    profile.minCandle = GetParam().text;
    profile.lastCandle = GetParam().text;
    profile.loadCandles = GetParam().text;
    EXPECT_EQ(profile.minCandleValue(), GetParam().minCandle);
    EXPECT_EQ(profile.lastCandleValue(), GetParam().lastCandle);
    EXPECT_EQ(profile.loadCandlesValue(), GetParam().lastCandle);
}

INSTANTIATE_TEST_SUITE_P(Texts, RunRangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// Equality with the converted limit is not enough for a stop. The text "x" converts to 0, so a
// plain comparison would stop at candle 0.
TEST(HistoryProfileTest, StopsOnlyAtAPositiveLastCandle)
{
    HistoryProfile profile;
    EXPECT_FALSE(profile.stopsAt(0));
    profile.lastCandle = "15";
    EXPECT_TRUE(profile.stopsAt(15));
    EXPECT_FALSE(profile.stopsAt(14));
    profile.lastCandle = "x"; // sorts after "0" but is no number: no stop, no failure
    EXPECT_FALSE(profile.stopsAt(0));
}

// Widths fall back to 1 for empty, zero or unreadable text, so a line keeps a width. The count
// differs: it starts at 5, but an emptied field gives 0 and does not return to that default.
TEST(HistoryProfileTest, WidthsAndCountsUseTheirRules)
{
    EXPECT_EQ(HistoryProfile::widthValue(""), 1);
    EXPECT_EQ(HistoryProfile::widthValue("0"), 1);
    EXPECT_EQ(HistoryProfile::widthValue("3"), 3);
    EXPECT_EQ(HistoryProfile::widthValue("thick"), 1);
    HistoryProfile profile;
    EXPECT_EQ(profile.showFpCountValue(), 5);
    profile.showFpCount = "";
    EXPECT_EQ(profile.showFpCountValue(), 0);
}

// No period is expressed as nullopt and not as 0. Empty, zero and unreadable texts all end there,
// so a caller has one case to test before using the seconds.
TEST(HistoryProfileTest, AutoUpdatePeriod)
{
    HistoryProfile profile;
    EXPECT_EQ(profile.autoUpdatePeriod(), std::nullopt);
    profile.autoUpdateSeconds = "30";
    EXPECT_EQ(profile.autoUpdatePeriod(), 30);
    profile.autoUpdateSeconds = "0";
    EXPECT_EQ(profile.autoUpdatePeriod(), std::nullopt);
    profile.autoUpdateSeconds = "soon";
    EXPECT_EQ(profile.autoUpdatePeriod(), std::nullopt);
}

// "Сделать профилем по умолчанию" on a chart whose trading system has parameters: the chart's
// profile goes to section Config and its parameters become the default parameters (ForeignParams).
TEST(HistoryProfileTest, MakeDefaultWritesProfileAndTradingSystemDefaults)
{
    // DebugScale is 7 in Config, 9 in CH_0 and 12 in the chart's profile, so the value found
    // afterwards tells which source it came from.
    IniFile ini = IniFile::fromText("[Config]\nDebugScale=7\nStuckSize=40\n[CH_0]\nDebugScale=9\n");
    HistoryProfile chartProfile;
    chartProfile.debugScale = "12";
    chartProfile.showPosResult = 2;
    TradingSystemSettings system;
    system.parameters.setParameters({ ParameterRow { "Period", "Период", "14", "1", "5", "30", "5", "14" } });
    // The trading system's part arrives as a callback working on the same file. The checks that
    // follow need it to have run before makeDefaultProfile returns.
    makeDefaultProfile(ini, chartProfile, [&](IniFile& file) { writeTSSettings(file, system, SettingsOwner::NoChart); });
    EXPECT_EQ(ini.value("Config", "DebugScale"), "12");
    EXPECT_EQ(ini.value("Config", "ShowPosResult"), "2");
    EXPECT_EQ(ini.value("Config", "StuckSize"), "40"); // the program settings stay
    EXPECT_EQ(ini.value("CH_0", "DebugScale"), "9");   // desktop sections are not defaults
    EXPECT_TRUE(ini.valueExists("ForeignParams", "Period"));
    EXPECT_FALSE(ini.valueExists("Config", "SyntaxType")); // no chart keys in the defaults
    HistoryProfile readBack = HistoryProfile::dialogInitial();
    readProfile(ini, "Config", readBack);
    EXPECT_EQ(readBack.debugScale, "12");
    EXPECT_EQ(readBack.showPosResult, 2);
}

} // namespace
