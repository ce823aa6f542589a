/*
 * Tests the command-line front end in-process, through runCli with string streams in place of the
 * console. Two tests walk commandTable() and hold each command's usage lines against its options
 * list, so a command added to the table is covered without a new test. The tests of Arguments and
 * JsonWriter call these classes directly and mostly compare complete messages and output, which
 * makes the exact wording part of what is checked. Status 2 stands for wrong usage and 0 for
 * success, a request for help included.
 */
#include "cli/Cli.h"
#include "cli/CommandRegistry.h"
#include "cli/JsonWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>
#include <vector>

using namespace kestrelon::cli;

namespace {

TEST(CliTest, UnknownCommandIsAUsageError)
{
    // Both streams collect the text of all the calls below, so the checks search for a phrase
    // instead of comparing the whole.
    std::ostringstream out, err;
    EXPECT_EQ(runCli({ "no-such-command" }, out, err), 2);
    EXPECT_NE(err.str().find("unknown command: no-such-command"), std::string::npos);
    EXPECT_EQ(runCli({}, out, err), 2);
    EXPECT_EQ(runCli({ "help" }, out, err), 0);
    EXPECT_NE(out.str().find("usage: kestrelon-cli"), std::string::npos);
}

// Every option the usage line of a command shows has a line in its --help that says what it does,
// and every option line names an option of the usage (or one that every command takes).
TEST(CliTest, TheHelpOfEveryCommandDescribesEachOptionOfItsUsage)
{
    for (const auto& [name, command] : commandTable()) {
        std::ostringstream out, err;
        ASSERT_EQ(runCli({ name, "--help" }, out, err), 0) << name;
        std::istringstream lines(out.str());
        std::vector<std::string> usageOptions;
        std::vector<std::pair<std::string, std::string>> described; // option name, text
        bool inOptions = false;
        for (std::string line; std::getline(lines, line);) {
            // A further usage form starts with seven spaces, the width of "usage: ", so that the
            // program names line up. Both kinds of line are read.
            if (line.rfind("usage: ", 0) == 0 || line.rfind("       kestrelon-cli", 0) == 0) {
                std::istringstream words(line);
                for (std::string word; words >> word;) {
                    // Optional parts are written in brackets. "[--jobs=N]" has its first other
                    // character at 1 and its end mark at 7, which leaves "--jobs".
                    const std::size_t start = word.find_first_not_of('[');
                    if (start == std::string::npos || word.size() < start + 2 || word[start] != '-')
                        continue;
                    // "--name" or "-o" (a letter after a single dash)
                    const bool isOption = word[start + 1] == '-'
                                              ? word.size() > start + 2
                                              : std::isalpha(static_cast<unsigned char>(word[start + 1])) != 0;
                    if (isOption)
                        usageOptions.push_back(word.substr(start, word.find_first_of("]=", start) - start));
                }
            } else if (line == "options:") {
                // Everything after this heading has to be an option line, so a blank or wrapped
                // line further down fails the test.
                inOptions = true;
            } else if (inOptions) {
                ASSERT_EQ(line.rfind("  -", 0), 0U) << name << ": " << line;
                // The search starts behind the indent of two. In "  --jobs N  text" the next
                // double space is at 10, so the option is "--jobs N" with its single space kept,
                // and the name is then cut at that space.
                const std::size_t gap = line.find("  ", 2);
                ASSERT_NE(gap, std::string::npos) << name << ": " << line;
                const std::string option = line.substr(2, gap - 2);
                const std::string text = line.substr(line.find_first_not_of(' ', gap));
                // A minimum length catches an option listed with an empty or token description.
                EXPECT_GE(text.size(), 10U) << name << ": " << line;
                described.emplace_back(option.substr(0, option.find(' ')), text);
            }
        }
        ASSERT_TRUE(inOptions) << name << " --help has no options list:\n" << out.str();
        for (const std::string& option : usageOptions) {
            const bool found = std::any_of(described.begin(), described.end(),
                                           [&](const auto& entry) { return entry.first == option; });
            EXPECT_TRUE(found) << name << ": " << option << " is not described";
        }
        for (const auto& [option, text] : described) {
            // These two may be missing from the usage line. "-h," keeps its comma because the name
            // is cut at the first space.
            const bool common = option == "--time-limit" || option == "-h,";
            const bool inUsage = std::find(usageOptions.begin(), usageOptions.end(), option) != usageOptions.end();
            EXPECT_TRUE(common || inUsage) << name << ": " << option << " is described but not in the usage";
        }
    }
}

// An option that a command takes with a value ("--period" answered with "option --period needs a
// value") is one its --help describes: no command takes options its usage keeps quiet about.
TEST(CliTest, EveryValueOptionACommandTakesIsInItsHelp)
{
    std::vector<std::string> names; // every option some command describes
    // The names are pooled over all commands, so each command is also tried with options that only
    // other commands describe. They are stored without the dashes.
    for (const auto& [name, command] : commandTable())
        for (const OptionHelp& entry : command.options)
            if (entry.option.rfind("--", 0) == 0)
                names.push_back(entry.option.substr(2, entry.option.find_first_of(" ,=") - 2));
    std::sort(names.begin(), names.end());
    // unique drops only neighbouring duplicates, which is why the list is sorted first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const auto& [name, command] : commandTable()) {
        std::ostringstream help, ignored;
        ASSERT_EQ(runCli({ name, "--help" }, help, ignored), 0) << name;
        std::string usage; // the usage lines, brackets made spaces
        std::istringstream lines(help.str());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("usage: ", 0) == 0 || line.rfind("       kestrelon-cli", 0) == 0)
                usage += line + " ";
        // With a space on both sides, the search below finds whole names only: " --ts " cannot
        // match inside a longer option. The space added after each line serves the last word.
        std::replace_if(
            usage.begin(), usage.end(), [](char c) { return c == '[' || c == ']' || c == '='; }, ' ');
        for (const std::string& option : names) {
            if (option == "time-limit" || option == "help")
                continue;
            std::ostringstream out, err;
            // The option comes last and without a value. A command that takes it with a value
            // answers with exactly the message searched for; any other answer means there is
            // nothing to check, so the exit status is ignored.
            runCli({ name, "--" + option }, out, err);
            if (err.str().find("option --" + option + " needs a value") == std::string::npos)
                continue;
            // The line break and the two-space indent tie the match to an option line of the list,
            // not to a mention inside some description.
            EXPECT_NE(help.str().find("\n  --" + option + " "), std::string::npos)
                << name << " takes --" << option << " but its --help does not describe it:\n"
                << help.str();
            EXPECT_NE(usage.find(" --" + option + " "), std::string::npos)
                << name << " takes --" << option << " but its usage line does not show it: " << usage;
        }
    }
}

TEST(ArgumentsTest, SplitsPositionalOptionsAndFlags)
{
    // The second argument lists the flags, the third the options with a value. The input mixes the
    // forms "--name value", "--name=value" and "-o value" around a positional argument.
    Arguments args({ "history.txt", "--period", "1 час", "--json", "--lot=100000", "-o", "out.csv" }, { "json" },
                   { "period", "lot", "o", "ts" });
    EXPECT_TRUE(args.error().empty());
    EXPECT_EQ(args.positional(), std::vector<std::string> { "history.txt" });
    EXPECT_EQ(args.value("period"), "1 час");
    EXPECT_TRUE(args.has("json"));
    EXPECT_EQ(args.value("lot"), "100000");
    EXPECT_EQ(args.value("o"), "out.csv");
    // Being known is not enough: has() is true only for options that were given.
    EXPECT_FALSE(args.has("ts"));

    Arguments missing({ "--ts" }, {}, { "ts" });
    EXPECT_EQ(missing.error(), "option --ts needs a value");
}

TEST(ArgumentsTest, UnknownOptionsAreErrorsNamingTheNearestKnownOne)
{
    const std::vector<std::string> values { "last-candle", "journal", "ts" };
    // Two swapped letters or one left out still lead to a suggestion, while "--colour" and "-x"
    // resemble no known name and get none.
    EXPECT_EQ(Arguments({ "h.txt", "--last-candel", "50" }, { "json" }, values).error(),
              "unknown option --last-candel (did you mean --last-candle?)");
    EXPECT_EQ(Arguments({ "--jornal", "x.tsv" }, { "json" }, values).error(),
              "unknown option --jornal (did you mean --journal?)");
    EXPECT_EQ(Arguments({ "--colour" }, { "json" }, values).error(), "unknown option --colour");
    EXPECT_EQ(Arguments({ "-x" }, {}, values).error(), "unknown option -x");
    EXPECT_EQ(Arguments({ "--json=1" }, { "json" }, values).error(), "option --json takes no value");
    EXPECT_TRUE(Arguments({ "-1 + 2" }, {}, {}).error().empty()); // an expression, not an option
    // Help is recognised without being in either list, also after a positional argument.
    EXPECT_TRUE(Arguments({ "--help" }, {}, {}).help());
    EXPECT_TRUE(Arguments({ "x", "-h" }, {}, {}).help());
}

TEST(JsonWriterTest, QuotedTextIsAlwaysValidUtf8)
{
    struct Case {
        std::string text;
        std::string json;
    };
    // Each byte that belongs to no valid sequence becomes its own U+FFFD, the bytes EF BF BD:
    // three bytes of a surrogate give three of them. Valid multi-byte text passes unchanged, and
    // quotes and line breaks are escaped.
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
    // The writer sets the commas itself on each level, also after a nested array or object has
    // ended.
    json.beginObject();
    json.key("Cnt").value(3);
    // Numbers come out in short form, 1.5675 and 0.1, without trailing digits of their binary
    // value.
    json.key("Rate").value(1.5675);
    json.key("Text").value("> - \"ОК\"\n\t\x01");
    json.key("List").beginArray().value(true).null().beginArray().value(0.1).endArray().endArray();
    json.key("Empty").beginObject().endObject();
    json.endObject();
    EXPECT_EQ(out.str(), "{\"Cnt\":3,\"Rate\":1.5675,\"Text\":\"> - \\\"ОК\\\"\\n\\t\\u0001\","
                         "\"List\":[true,null,[0.1]],\"Empty\":{}}");
}

} // namespace
