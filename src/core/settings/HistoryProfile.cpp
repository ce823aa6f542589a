/*
 * Turns the profile's typed text into usable numbers on demand and moves whole profiles to and
 * from an INI section through one shared field table. The text itself is never corrected, so an
 * invalid entry survives a save while its accessor returns a fallback.
 */
#include "core/settings/HistoryProfile.h"

#include "core/common/NumberFormat.h"
#include "core/settings/SettingsIo.h"
#include "core/settings/SettingsKeys.h"

namespace kestrelon::core {

HistoryProfile HistoryProfile::dialogInitial()
{
    HistoryProfile profile;
    profile.exOrderColor = 8421504; // grey
    profile.debugWidth = "4";
    profile.debugScale = "4";
    return profile;
}

std::int64_t HistoryProfile::minCandleValue() const
{
    const auto value = parseInteger(minCandle);
    // "25" gives 25, while "0", "abc" and an empty text all give 1.
    return value && *value > 0 ? *value : 1;
}

std::int64_t HistoryProfile::lastCandleValue() const
{
    const auto value = parseInteger(lastCandle);
    return value && *value >= 0 ? *value : 0;
}

std::int64_t HistoryProfile::loadCandlesValue() const
{
    const auto value = parseInteger(loadCandles);
    return value && *value >= 0 ? *value : 0;
}

bool HistoryProfile::stopsAt(std::int64_t num) const
{
    // This is a text comparison, so an empty text, "0" and "-5" stop here, as '-' sorts before
    // '0'. "abc" passes it and is rejected by the parse below.
    if (!(std::string_view(lastCandle) > std::string_view("0")))
        return false;
    const auto value = parseInteger(lastCandle);
    return value && *value == num;
}

std::int64_t HistoryProfile::widthValue(std::string_view text)
{
    const auto value = parseInteger(text);
    return value && *value >= 1 ? *value : 1;
}

std::int64_t HistoryProfile::showFpCountValue() const
{
    const auto value = parseInteger(showFpCount);
    return value && *value >= 0 ? *value : 0;
}

std::optional<std::int64_t> HistoryProfile::autoUpdatePeriod() const
{
    const auto value = parseInteger(autoUpdateSeconds);
    if (!value || *value <= 0)
        return std::nullopt;
    return value;
}

void writeProfile(IniFile& ini, std::string_view section, const HistoryProfile& profile)
{
    writeFields(ini, section, historyProfileFields(), profile);
}

void readProfile(const IniFile& ini, std::string_view section, HistoryProfile& profile)
{
    // Reading into a fresh object makes missing keys take defaults instead of the chart's previous
    // values.
    HistoryProfile fresh;
    fresh.loadCandles = profile.loadCandles;
    readFields(ini, section, historyProfileFields(), fresh);
    profile = std::move(fresh);
}

void makeDefaultProfile(IniFile& programIni, const HistoryProfile& profile,
                        const std::function<void(IniFile&)>& writeTradingSystemDefaults)
{
    writeProfile(programIni, kProgramConfigSection, profile);
    // Calling an empty std::function would throw, hence the test.
    if (writeTradingSystemDefaults)
        writeTradingSystemDefaults(programIni);
}

} // namespace kestrelon::core
