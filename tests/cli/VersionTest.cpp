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
    EXPECT_EQ(out.str(),
              "kestrelon-cli (Kestrelon) Версия 3.2, сборка " + std::string(kestrelon::core::buildVersion()) + "\n");
    EXPECT_EQ(err.str(), "");
    // The release, then (in a build from a git tree) "+git." and git describe.
    EXPECT_EQ(kestrelon::core::buildVersion().rfind("3.2.0", 0), 0u);
}

} // namespace
