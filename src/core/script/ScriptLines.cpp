/*
 * Cuts a text into lines up to the "[config]" header, so that the settings behind it never reach
 * the script; the file reader only decodes the file and hands its text to the same splitter.
 */
#include "core/script/ScriptLines.h"

#include "core/common/TextEncoding.h"

namespace kestrelon::core {

namespace {

bool isConfigHeader(std::string_view line)
{
    constexpr std::string_view header = "[config]";
    if (line.size() != header.size())
        return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Folds only the ASCII letters, which is enough for this header and does not depend on the
        // locale.
        const char c = line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] - 'A' + 'a') : line[i];
        if (c != header[i])
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> scriptLinesOf(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        if (isConfigHeader(line))
            break;
        lines.emplace_back(line);
        pos = end;
        // Taking an optional CR and then an optional LF makes "\r\n" one break, while "\n\r"
        // counts as two and yields an empty line.
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

Result<std::vector<std::string>> readScriptLines(const std::string& path)
{
    Result<DecodedText> text = readTextFile(path);
    if (!text)
        return text.error();
    return scriptLinesOf(text->text);
}

} // namespace kestrelon::core
