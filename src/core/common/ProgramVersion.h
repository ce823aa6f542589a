#pragma once
// The program's version: the release users know ("Версия 3.2", as the about box shows it) and the
// build's own version (the release number and, in a build from a git tree, `git describe`).

#include <string>
#include <string_view>

namespace kestrelon::core {

inline constexpr std::string_view kProgramVersionText = "Версия 3.2";

std::string_view buildVersion(); // e.g. "3.2.0+git.4576804-dirty", or "3.2.0" without git

// The line of --version: "<program> (Kestrelon) Версия 3.2, сборка <build version>".
std::string versionLine(std::string_view program);

} // namespace kestrelon::core
