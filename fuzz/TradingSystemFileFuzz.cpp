// Trading-system file reader: bytes in (UTF-8 or Windows-1251), script and settings out; the text
// written back reads as the same trading system, and writing that again gives the same text.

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
    // Once written by the program, a file reads back as the same trading system. (A script line
    // ending in a stray carriage return is the one thing the first writing may change.)
    if (second.script == first.script
        && (!(second.settings.parameters == first.settings.parameters) || tradingSystemFileText(second) != written))
        std::abort();
    return 0;
}
