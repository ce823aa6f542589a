/*
 * Interprets the program settings, which are largely kept as typed text, and loads, saves and
 * resets them in the INI file. Accessors parse on each call and substitute a fallback for
 * unreadable text. The minimum deposit ties the parts together: it is derived from the smallest
 * lot and the leverage, loading repairs a leverage that makes it impossible, and saving refuses
 * one.
 */
#include "core/settings/ProgramSettings.h"

#include "core/common/NumberFormat.h"
#include "core/common/Rounding.h"
#include "core/settings/HistoryProfile.h"
#include "core/settings/SettingsIo.h"
#include "core/settings/SettingsKeys.h"

#include <algorithm>

namespace kestrelon::core {

namespace {

std::optional<int> lotIndex(std::string_view text)
{
    // The text has to match a list item exactly; a number that is not in the list has no index,
    // even if it parses.
    for (std::size_t i = 0; i < kLotItems.size(); ++i) {
        if (kLotItems[i] == text)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::int64_t integerOr(std::string_view text, std::int64_t fallback)
{
    // The fallback covers only text that does not parse. A parsed 0 is returned as it is, so
    // callers that divide have to check for it.
    return parseInteger(text).value_or(fallback);
}

double realOr(std::string_view text, double fallback)
{
    return parseReal(text).value_or(fallback);
}

const SwapSpreadRow* rowOf(const ProgramSettings& settings, std::string_view pair)
{
    for (std::size_t i = 0; i < kSwapPairs.size(); ++i) {
        // kSwapPairs and settings.swaps are parallel: the position of a pair's name selects its
        // row. An unknown pair gives null, which the callers turn into 0.
        if (kSwapPairs[i] == pair)
            return &settings.swaps[i];
    }
    return nullptr;
}

std::string defaultScriptsPath(std::string_view programFolder)
{
    std::string path(programFolder);
    // "/opt/k" and "/opt/k/" both give "/opt/k/Scripts". An empty folder gives the relative
    // "Scripts" rather than "/Scripts".
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + "Scripts";
}

} // namespace

ProgramSettings ProgramSettings::defaults(const SettingsEnvironment& environment)
{
    ProgramSettings settings;
    settings.scriptsPath = defaultScriptsPath(environment.programFolder);
    settings.infoBkColor = environment.infoBkColor;
    return settings;
}

std::optional<int> ProgramSettings::minLotIndex() const
{
    return lotIndex(minLot);
}
std::optional<int> ProgramSettings::maxLotIndex() const
{
    return lotIndex(maxLot);
}

std::int64_t ProgramSettings::minLotValue() const
{
    const auto index = minLotIndex();
    // The parse result is dereferenced unchecked, so every entry of kLotItems has to be a valid
    // integer. A text outside the list counts as 1000.
    return index ? *parseInteger(kLotItems[static_cast<std::size_t>(*index)]) : 1000;
}

std::int64_t ProgramSettings::maxLotValue() const
{
    const auto index = maxLotIndex();
    return index ? *parseInteger(kLotItems[static_cast<std::size_t>(*index)]) : 10000000;
}

std::int64_t ProgramSettings::margaValue() const
{
    return integerOr(marga, 100);
}
std::int64_t ProgramSettings::marga2Value() const
{
    return integerOr(marga2, 20);
}
std::int64_t ProgramSettings::marga2DepoValue() const
{
    return integerOr(marga2Depo, 200000);
}
std::int64_t ProgramSettings::stuckSizeValue() const
{
    return integerOr(stuckSize, 0);
}
std::int64_t ProgramSettings::visualLoopValue() const
{
    return integerOr(visualLoop, 0);
}

std::size_t ProgramSettings::scriptMemoryBytes() const
{
    // A value below 1 selects the default rather than being raised to 1, while one above the
    // maximum is cut to the maximum.
    const std::int64_t megabytes
        = scriptMemoryMB < 1 ? kDefaultScriptMemoryMB : std::min(scriptMemoryMB, kMaxScriptMemoryMB);
    // The cast comes first so that the multiplication to bytes is done in size_t.
    return static_cast<std::size_t>(megabytes) * 1024 * 1024;
}

double ProgramSettings::swapLong(std::string_view pair) const
{
    const SwapSpreadRow* row = rowOf(*this, pair);
    return row ? realOr(row->swapLong, 0.0) : 0.0;
}

double ProgramSettings::swapShort(std::string_view pair) const
{
    const SwapSpreadRow* row = rowOf(*this, pair);
    return row ? realOr(row->swapShort, 0.0) : 0.0;
}

double ProgramSettings::spreadPips(std::string_view pair) const
{
    const SwapSpreadRow* row = rowOf(*this, pair);
    // Two fallbacks apply: a known pair with unreadable text gets 4.0, an unknown pair gets 0.0.
    return row ? realOr(row->spread, 4.0) : 0.0;
}

std::string margaRejectedMessage(std::string_view margaText)
{
    return "Кредитное плечо 1:" + std::string(margaText)
           + " недопустимо: значение Marga должно быть больше 0 (минимальный депозит не может быть вычислен).";
}

Result<std::int64_t> ProgramSettings::minDeposit() const
{
    const std::int64_t leverage = margaValue();
    // Keeps zero out of the division below and a negative leverage from giving a negative deposit.
    // With a lot of 1000 and leverage 100 the quotient is 10.
    if (leverage <= 0)
        return makeError("settings.marga-not-positive", margaRejectedMessage(marga), "Marga");
    return roundUp(static_cast<double>(minLotValue()) / static_cast<double>(leverage));
}

std::string ProgramSettings::minLotHint() const
{
    return "Минимальный депозит: " + formatFloat("0.##", static_cast<double>(minLotValue()) / 100.0) + "$";
}

LoadedSettings loadSettings(const IniFile& ini, const SettingsEnvironment& environment)
{
    LoadedSettings loaded;
    loaded.settings = ProgramSettings::defaults(environment);
    readFields(ini, kProgramConfigSection, programSettingFields(), loaded.settings);
    auto deposit = loaded.settings.minDeposit();
    // An unusable leverage does not stop the load. The problem is recorded for the caller and the
    // leverage becomes 100 in memory only, so the second calculation succeeds and value() below
    // has a result.
    if (!deposit) {
        loaded.problems.push_back(deposit.error());
        loaded.settings.marga = "100";
        deposit = loaded.settings.minDeposit();
    }
    loaded.minDeposit = deposit.value();
    return loaded;
}

Result<std::int64_t> saveSettings(IniFile& ini, const ProgramSettings& settings)
{
    // Computed before anything is written, so a rejected save leaves the INI data untouched.
    auto deposit = settings.minDeposit();
    if (!deposit)
        return deposit.error();
    writeFields(ini, kProgramConfigSection, programSettingFields(), settings);
    return deposit.value();
}

LoadedSettings restoreDefaults(IniFile& ini, const SettingsEnvironment& environment, const HistoryProfile* chartProfile,
                               const std::function<void(IniFile&)>& writeTradingSystemDefaults)
{
    // With the stored keys gone, the load below finds only defaults. This section also holds the
    // default profile, so its keys are erased too.
    ini.eraseSection(kProgramConfigSection);
    ini.eraseSection(kProgramForeignParamsSection);
    LoadedSettings loaded = loadSettings(ini, environment);
    // The built-in defaults always carry a valid leverage, so the save cannot be rejected.
    if (auto saved = saveSettings(ini, loaded.settings))
        loaded.minDeposit = saved.value();
    // Written after the erase and the save, because the profile shares their section. Without a
    // chart profile, the profile keys stay absent and the trading-system callback is not called.
    if (chartProfile) {
        writeProfile(ini, kProgramConfigSection, *chartProfile);
        if (writeTradingSystemDefaults)
            writeTradingSystemDefaults(ini);
    }
    return loaded;
}

} // namespace kestrelon::core
