// BasicScript front end under fuzzing: bytes in (taken as UTF-8), parse as a program and as an
// "=" expression; never crash, hang or leak.
#include "engine/frontends/basic/BasicParser.h"
#include "engine/vm/Value.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u32string source = kestrelon::engine::decodeUtf8(bytes);
    kestrelon::engine::basic::parseProgram(source);
    kestrelon::engine::basic::parseExpression(source);
    return 0;
}
