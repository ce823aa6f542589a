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
    Arguments args({ "history.txt", "--period", "1 час", "--json", "--lot=100000", "-o", "out.csv" }, { "json" },
                   { "period", "lot", "o", "ts" });
    EXPECT_TRUE(args.error().empty());
    EXPECT_EQ(args.positional(), std::vector<std::string> { "history.txt" });
    EXPECT_EQ(args.value("period"), "1 час");
    EXPECT_TRUE(args.has("json"));
    EXPECT_EQ(args.value("lot"), "100000");
    EXPECT_EQ(args.value("o"), "out.csv");
    EXPECT_FALSE(args.has("ts"));

    Arguments missing({ "--ts" }, {}, { "ts" });
    EXPECT_EQ(missing.error(), "option --ts needs a value");
}

TEST(ArgumentsTest, UnknownOptionsAreErrorsNamingTheNearestKnownOne)
{
    const std::vector<std::string> values { "last-candle", "journal", "ts" };
    EXPECT_EQ(Arguments({ "h.txt", "--last-candel", "50" }, { "json" }, values).error(),
              "unknown option --last-candel (did you mean --last-candle?)");
    EXPECT_EQ(Arguments({ "--jornal", "x.tsv" }, { "json" }, values).error(),
              "unknown option --jornal (did you mean --journal?)");
    EXPECT_EQ(Arguments({ "--colour" }, { "json" }, values).error(), "unknown option --colour");
    EXPECT_EQ(Arguments({ "-x" }, {}, values).error(), "unknown option -x");
    EXPECT_EQ(Arguments({ "--json=1" }, { "json" }, values).error(), "option --json takes no value");
    EXPECT_TRUE(Arguments({ "-1 + 2" }, {}, {}).error().empty()); // an expression, not an option
    EXPECT_TRUE(Arguments({ "--help" }, {}, {}).help());
    EXPECT_TRUE(Arguments({ "x", "-h" }, {}, {}).help());
}

TEST(JsonWriterTest, QuotedTextIsAlwaysValidUtf8)
{
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        { "путь/файл.txt", "\"путь/файл.txt\"" },
        { "a\xff\xfe.txt", "\"a\xEF\xBF\xBD\xEF\xBF\xBD.txt\"" },       // undecodable bytes of a path
        { "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" }, // an encoded surrogate (Chr(55296))
        { "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"" },                 // an overlong '/'
        { "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" }, // above U+10FFFF
        { "\xD1", "\"\xEF\xBF\xBD\"" },                                                 // cut in the middle
        { "\xF0\x9F\x98\x80 \"q\"\n", "\"\xF0\x9F\x98\x80 \\\"q\\\"\\n\"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonWriter::quoted(c.text), c.json) << c.text;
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
