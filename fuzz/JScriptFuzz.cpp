// libFuzzer target of the JScript front end: bytes (read as UTF-8) -> parse as a program and as
// an editor expression. Must never crash, hang or leak, whatever the input.
#include "engine/frontends/js/JsParser.h"
#include "engine/vm/Value.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrelon::engine;
    std::u32string text = decodeUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    js::parseProgram(text);
    js::parseExpression(text);
    return 0;
}
