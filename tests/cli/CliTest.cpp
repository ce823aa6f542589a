#include "cli/Cli.h"
#include "cli/CommandRegistry.h"
#include "cli/JsonWriter.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kestrelon::cli;

namespace {

TEST(CliTest, UnknownCommandIsAUsageError)
{
    std::ostringstream out, err;
    EXPECT_EQ(runCli({ "no-such-command" }, out, err), 2);
    EXPECT_NE(err.str().find("unknown command: no-such-command"), std::string::npos);
    EXPECT_EQ(runCli({}, out, err), 2);
    EXPECT_EQ(runCli({ "help" }, out, err), 0);
    EXPECT_NE(out.str().find("usage: kestrelon-cli"), std::string::npos);
}

TEST(ArgumentsTest, SplitsPositionalOptionsAndFlags)
{
    Arguments args({ "history.txt", "--period", "1 час", "--json", "--lot=100000", "-o", "out.csv" }, { "json" });
    EXPECT_TRUE(args.error().empty());
    EXPECT_EQ(args.positional(), std::vector<std::string> { "history.txt" });
    EXPECT_EQ(args.value("period"), "1 час");
    EXPECT_TRUE(args.has("json"));
    EXPECT_EQ(args.value("lot"), "100000");
    EXPECT_EQ(args.value("o"), "out.csv");
    EXPECT_FALSE(args.has("ts"));

    Arguments missing({ "--ts" }, {});
    EXPECT_EQ(missing.error(), "option --ts needs a value");
}

TEST(JsonWriterTest, WritesNestedValuesInOrder)
{
    std::ostringstream out;
    JsonWriter json(out);
    json.beginObject();
    json.key("Cnt").value(3);
    json.key("Rate").value(1.5675);
    json.key("Text").value("> - \"ОК\"\n\t\x01");
    json.key("List").beginArray().value(true).null().beginArray().value(0.1).endArray().endArray();
    json.key("Empty").beginObject().endObject();
    json.endObject();
    EXPECT_EQ(out.str(), "{\"Cnt\":3,\"Rate\":1.5675,\"Text\":\"> - \\\"ОК\\\"\\n\\t\\u0001\","
                         "\"List\":[true,null,[0.1]],\"Empty\":{}}");
}

} // namespace
