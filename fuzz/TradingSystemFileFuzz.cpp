// Trading-system file reader: bytes in (UTF-8 or Windows-1251), script and settings out; what the
// program writes reads back as the same trading system.

#include "core/common/TextEncoding.h"
#include "core/script/TradingSystemFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrelon::core;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DecodedText decoded = decodeText(bytes);
    TradingSystemDocument first;
    parseTradingSystemText(decoded.text, first);
    const std::string written = tradingSystemFileText(first);
    TradingSystemDocument second;
    parseTradingSystemText(written, second);
    TradingSystemDocument third;
    parseTradingSystemText(tradingSystemFileText(second), third);
    // Once written by the program, a file reads back as the same trading system and is written
    // again as the same text. (The first writing drops what the program never writes: unnamed
    // parameters, and a stray carriage return at the end of a script line.)
    if (third.script != second.script || !(third.settings.parameters == second.settings.parameters))
        std::abort();
    if (second.script == first.script && tradingSystemFileText(second) != written)
        std::abort();
    return 0;
}
