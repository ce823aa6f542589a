/*
 * Checks the version line the command prints, through runCli with string streams in place of the
 * console, and the way releaseOf shortens a build version.
 */
#include "cli/Cli.h"
#include "core/common/ProgramVersion.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kestrelon::cli;

namespace {

TEST(VersionTest, NamesTheReleaseAndTheBuild)
{
    std::ostringstream out, err;
    EXPECT_EQ(runCli({ "--version" }, out, err), 0);
    // The build part is read at run time because it differs between builds; the release 3.2 is
    // written out, so a new release changes this text and the prefix below.
    EXPECT_EQ(out.str(),
              "kestrelon-cli (Kestrelon) Версия 3.2, сборка " + std::string(kestrelon::core::buildVersion()) + "\n");
    EXPECT_EQ(err.str(), "");
    // The release, then (in a build from a git tree) "+git." and git describe.
    EXPECT_EQ(kestrelon::core::buildVersion().rfind("3.2.0", 0), 0u);
}

TEST(VersionTest, TheReleaseIsTheFirstTwoNumbersOfTheBuildVersion)
{
    EXPECT_EQ(kestrelon::core::releaseOf("3.2.0+git.4576804-dirty"), "3.2");
    EXPECT_EQ(kestrelon::core::releaseOf("3.2.0"), "3.2");
    EXPECT_EQ(kestrelon::core::releaseOf("10.11"), "10.11");
    EXPECT_EQ(kestrelon::core::releaseOf("4.0-rc1"), "4.0");
    // The dot after git is no part of the number, so a single number stays alone.
    EXPECT_EQ(kestrelon::core::releaseOf("5+git.abc"), "5");
    EXPECT_EQ(kestrelon::core::programVersionText(), "Версия " + kestrelon::core::programRelease());
}

} // namespace
