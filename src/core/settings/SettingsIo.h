#pragma once
// Reading and writing a settings object through its field table (SettingsKeys.h). An absent key
// keeps the object's current value, which the caller has set to the default beforehand.

#include "core/common/IniFile.h"
#include "core/settings/SettingsKeys.h"

#include <span>
#include <string_view>
#include <type_traits>

namespace kestrelon::core {

template <typename Owner>
void readFields(const IniFile& ini, std::string_view section, std::span<const SettingField<Owner>> fields, Owner& owner)
{
    for (const auto& field : fields) {
        std::visit(
            [&](auto access) {
                auto& value = access(owner);
                using T = std::remove_reference_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool>)
                    value = ini.readBool(section, field.key, value);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    value = ini.readInteger(section, field.key, value);
                else
                    value = ini.readString(section, field.key, value);
            },
            field.access);
    }
}

template <typename Owner>
void writeFields(IniFile& ini, std::string_view section, std::span<const SettingField<Owner>> fields, const Owner& owner)
{
    // The accessors take a mutable owner; writing only reads through them.
    Owner& readable = const_cast<Owner&>(owner);
    for (const auto& field : fields) {
        std::visit(
            [&](auto access) {
                const auto& value = access(readable);
                using T = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool>)
                    ini.writeBool(section, field.key, value);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    ini.writeInteger(section, field.key, value);
                else
                    ini.writeString(section, field.key, value);
            },
            field.access);
    }
}

} // namespace kestrelon::core
