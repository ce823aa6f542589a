// kestrelon-cli interface: the text of "Interface.txt".

#include "cli/Cli.h"
#include "core/script/ScriptInterface.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using kestrelon::cli::runCli;

TEST(InterfaceCommandTest, PrintsTheInterfaceFileText)
{
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runCli({ "interface" }, out, err), 0);
    // Comparing with the core text proves that the command adds nothing, not even a final newline.
    // The fragment below guards against both being empty.
    EXPECT_EQ(out.str(), kestrelon::core::scriptInterfaceText());
    EXPECT_NE(out.str().find("function Get(Param: integer = 6;"), std::string::npos);
    EXPECT_TRUE(err.str().empty());
}

TEST(InterfaceCommandTest, RefusesArguments)
{
    std::ostringstream out;
    std::ostringstream err;
    // An extra argument is a usage error, so the interface text must not be printed.
    EXPECT_EQ(runCli({ "interface", "extra" }, out, err), 2);
    EXPECT_TRUE(out.str().empty());
}
