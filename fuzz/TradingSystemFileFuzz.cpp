// Trading-system file reader: bytes in (UTF-8 or Windows-1251), script and settings out; what the
// program writes reads back as the same trading system.

#include "core/common/TextEncoding.h"
#include "core/script/TradingSystemFile.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// A table the grid can hold: names of letters, digits and "_", numbers of digits, "-" and ".",
// descriptions without blanks at their ends. Other cells (possible only in a hand-made file) may
// read back differently, as they always did.
bool gridTable(const kestrelon::core::ExternalParameterTable& table)
{
    for (int row = 1; row < table.rowCount(); ++row) {
        const auto& cells = table.row(row);
        for (char c : cells[0])
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                return false;
        for (std::size_t column = 2; column < cells.size(); ++column)
            for (char c : cells[column])
                if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '.')
                    return false;
        const std::string& description = cells[1];
        if (!description.empty()
            && (std::isspace(static_cast<unsigned char>(description.front()))
                || std::isspace(static_cast<unsigned char>(description.back()))))
            return false;
    }
    return true;
}

} // namespace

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
    if (third.script != second.script)
        std::abort();
    if (gridTable(second.settings.parameters) && !(third.settings.parameters == second.settings.parameters))
        std::abort();
    if (second.script == first.script && gridTable(first.settings.parameters) && tradingSystemFileText(second) != written)
        std::abort();
    return 0;
}
