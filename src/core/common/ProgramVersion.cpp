#include "core/common/ProgramVersion.h"

#include "kestrelon/BuildVersion.h"

namespace kestrelon::core {

std::string_view buildVersion()
{
    return KESTRELON_BUILD_VERSION;
}

std::string versionLine(std::string_view program)
{
    return std::string(program) + " (Kestrelon) " + std::string(kProgramVersionText) + ", сборка "
           + std::string(buildVersion());
}

} // namespace kestrelon::core
