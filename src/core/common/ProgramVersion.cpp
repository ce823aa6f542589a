/*
 * Derives the version texts from the one string KESTRELON_BUILD_VERSION: releaseOf shortens it to
 * the release, and the display texts are composed from that.
 */
#include "core/common/ProgramVersion.h"

#include "kestrelon/BuildVersion.h"

namespace kestrelon::core {

std::string_view buildVersion()
{
    return KESTRELON_BUILD_VERSION;
}

std::string releaseOf(std::string_view version)
{
    // The suffix goes first because it may contain points of its own; without one, npos makes
    // substr keep the whole text.
    const std::size_t suffix = version.find_first_of("+-");
    const std::string_view numbers = version.substr(0, suffix);
    const std::size_t first = numbers.find('.');
    if (first == std::string_view::npos)
        return std::string(numbers);
    return std::string(numbers.substr(0, numbers.find('.', first + 1)));
}

std::string programRelease()
{
    return releaseOf(buildVersion());
}

std::string programVersionText()
{
    return "Версия " + programRelease();
}

std::string versionLine(std::string_view program)
{
    return std::string(program) + " (Kestrelon) " + programVersionText() + ", сборка " + std::string(buildVersion());
}

} // namespace kestrelon::core
