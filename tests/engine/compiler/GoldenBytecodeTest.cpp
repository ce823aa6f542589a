// Golden bytecode: each script under fixtures/ (.pas, .cpps, .js, .vb) is compiled and its
// listing (the disassembly, then the initial values of the main block's storage and of every
// routine's frame) must equal fixtures/<name>.bytecode, so that any change in code generation
// shows up as a named difference. A fixture whose name ends in _hooked lists the code run under
// the line hook (with its Line instructions) as well. A deliberate change is recorded by running the test with
// KESTRELON_UPDATE_GOLDEN=1, which rewrites the expected files; review their diff before committing.

#include "engine/compiler/Compiler.h"
#include "engine/frontends/Frontend.h"
#include "engine/vm/Vm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace kestrelon::engine;
namespace fs = std::filesystem;

struct GoldenCase {
    std::string name; // file stem
    fs::path source;
    Syntax syntax;
};

fs::path fixtureDir()
{
    return fs::path(KESTRELON_SOURCE_DIR) / "tests" / "engine" / "compiler" / "fixtures";
}

std::vector<GoldenCase> discover()
{
    const std::pair<const char*, Syntax> extensions[] = { { ".pas", Syntax::PascalScript },
                                                          { ".cpps", Syntax::CppScript },
                                                          { ".js", Syntax::JScript },
                                                          { ".vb", Syntax::BasicScript } };
    std::vector<GoldenCase> out;
    for (const auto& entry : fs::directory_iterator(fixtureDir())) {
        for (const auto& [extension, syntax] : extensions) {
            if (entry.path().extension() == extension)
                out.push_back({ entry.path().stem().string(), entry.path(), syntax });
        }
    }
    std::sort(out.begin(), out.end(), [](const GoldenCase& a, const GoldenCase& b) { return a.name < b.name; });
    return out;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The host the fixtures compile against: the standard library, print, a host variable (Num) and
// two host functions with constant defaults, one of them marked as only reading its arguments.
GlobalScope& goldenScope()
{
    static GlobalScope* scope = [] {
        auto* s = new GlobalScope;
        auto none = [](CallContext&) { return Value(); };
        EXPECT_FALSE(s->addFunction("procedure print(Value: Variant)", "Test", "print", none));
        EXPECT_FALSE(
            s->addFunction("function Candle(Field: integer = 1; Shift: integer = 0): real", "Test", "Candle", none));
        EXPECT_FALSE(s->addFunction("procedure Note(Text: string; Level: integer = 2)", "Test", "Note", none));
        EXPECT_TRUE(s->markReadsArgumentsOnly("Candle"));
        return s;
    }();
    return *scope;
}

std::string describe(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Empty: return "Empty";
    case ValueKind::Null: return "Null";
    case ValueKind::Boolean: return v.rawBoolean() ? "Boolean True" : "Boolean False";
    case ValueKind::Real: return "Real " + v.displayText();
    case ValueKind::String: return "String '" + v.displayText() + "'";
    case ValueKind::Array: return "Array " + std::to_string(v.elements().size());
    case ValueKind::Object: return "Object";
    default: return "Integer " + std::to_string(v.rawInteger());
    }
}

// The disassembly, then every non-empty initial value: constants, typed variables' defaults.
std::string listing(Program& program, bool withLineHooks)
{
    std::ostringstream out;
    out << disassembleProgram(program);
    if (withLineHooks) {
        auto swapHooked = [&program] {
            for (auto& fn : program.functions) {
                std::swap(fn->code, fn->hookedCode);
                std::swap(fn->positions, fn->hookedPositions);
            }
        };
        swapHooked();
        out << "with line hooks\n" << disassembleProgram(program);
        swapHooked();
    }
    out << "main storage\n";
    for (const auto& [slot, value] : program.globalInitialValues)
        out << "  R[" << slot << "] = " << describe(value) << "\n";
    for (std::size_t f = 1; f < program.functions.size(); ++f) {
        const Function& fn = *program.functions[f];
        out << "frame " << f << " " << fn.name << "  saved=" << fn.saveSize << "\n";
        for (std::size_t i = 0; i < fn.frame.size(); ++i) {
            if (fn.frame[i].kind() != ValueKind::Empty)
                out << "  R[" << i << "] = " << describe(fn.frame[i]) << "\n";
        }
    }
    return out.str();
}

void PrintTo(const GoldenCase& c, std::ostream* out)
{
    *out << c.source.filename().string();
}

class GoldenBytecodeTest : public ::testing::TestWithParam<GoldenCase> { };

TEST_P(GoldenBytecodeTest, ListingMatches)
{
    const GoldenCase& c = GetParam();
    const Frontend* frontend = findFrontend(c.syntax);
    ASSERT_NE(frontend, nullptr) << syntaxName(c.syntax);
    ParseResult parsed = frontend->parseProgram(decodeUtf8(readFile(c.source)));
    ASSERT_TRUE(parsed.program) << (parsed.diagnostics.empty() ? "" : parsed.diagnostics.front().message);
    CompileInput input;
    input.scope = &goldenScope();
    input.hostVariables.push_back({ "Num", 0 });
    input.globalBase = 1;
    CompileOutput compiled = compileProgram(*parsed.program, input);
    ASSERT_TRUE(compiled.program) << compiled.diagnostics.front().position() << " " << compiled.diagnostics.front().message;
    const bool withLineHooks = c.name.size() > 7 && c.name.compare(c.name.size() - 7, 7, "_hooked") == 0;
    const std::string actual = listing(*compiled.program, withLineHooks);
    fs::path expectedPath = c.source;
    expectedPath.replace_extension(".bytecode");
    if (std::getenv("KESTRELON_UPDATE_GOLDEN")) {
        std::ofstream(expectedPath, std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << expectedPath.filename().string();
    }
    ASSERT_TRUE(fs::exists(expectedPath)) << "no expected listing " << expectedPath.filename().string();
    EXPECT_EQ(actual, readFile(expectedPath));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenBytecodeTest, ::testing::ValuesIn(discover()),
                         [](const auto& row) { return row.param.name; });

} // namespace
