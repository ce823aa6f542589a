#pragma once
// The program's version, from one place: the project version of the build (CMakeLists.txt), with
// `git describe` in a build from a git tree. Users know the release, its first two numbers
// ("Версия 3.2", as the about box, the main window's caption and --version show it).

#include <string>
#include <string_view>

namespace kestrelon::core {

std::string_view buildVersion(); // e.g. "3.2.0+git.4576804-dirty", or "3.2.0" without git

// The release of a build version: its numbers before the second "." (or before a "+" or "-" that
// comes first): "3.2.0+git.4576804" gives "3.2".
std::string releaseOf(std::string_view version);
// "3.2" of this build.
std::string programRelease();
// "Версия 3.2".
std::string programVersionText();

// The line of --version: "<program> (Kestrelon) Версия 3.2, сборка <build version>".
std::string versionLine(std::string_view program);

} // namespace kestrelon::core
