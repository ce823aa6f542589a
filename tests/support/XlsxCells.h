#pragma once
// Reads back the cell texts of the first worksheet of an .xlsx workbook, for tests of the journal's
// spreadsheet export: the zip package is read through its central directory (libxlsxwriter writes
// data descriptors, so the local headers carry no sizes), its members inflated with zlib, and the
// cells of xl/worksheets/sheet1.xml resolved through xl/sharedStrings.xml. Only what the workbook
// writer produces is understood: shared and inline strings, and numbers as their text.

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kestrelon::testing {

inline std::uint32_t zipNumber(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The uncompressed bytes of one member, none when the package has no such member.
inline std::optional<std::string> zipMember(const std::string& bytes, const std::string& name)
{
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos)
        return std::nullopt;
    const std::uint32_t entries = zipNumber(bytes, end + 10, 2);
    std::size_t at = zipNumber(bytes, end + 16, 4);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t method = zipNumber(bytes, at + 10, 2);
        const std::uint32_t packed = zipNumber(bytes, at + 20, 4);
        const std::uint32_t size = zipNumber(bytes, at + 24, 4);
        const std::uint32_t nameLength = zipNumber(bytes, at + 28, 2);
        const std::uint32_t extra = zipNumber(bytes, at + 30, 2);
        const std::uint32_t comment = zipNumber(bytes, at + 32, 2);
        const std::uint32_t local = zipNumber(bytes, at + 42, 4);
        if (bytes.compare(at + 46, nameLength, name) == 0) {
            const std::size_t data = local + 30 + zipNumber(bytes, local + 26, 2) + zipNumber(bytes, local + 28, 2);
            if (method == 0)
                return bytes.substr(data, size);
            std::string out(size, '\0');
            z_stream stream {};
            inflateInit2(&stream, -MAX_WBITS);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + data));
            stream.avail_in = packed;
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = size;
            const int status = inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
            if (status != Z_STREAM_END)
                return std::nullopt;
            return out;
        }
        at += 46 + nameLength + extra + comment;
    }
    return std::nullopt;
}

inline std::string xmlText(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {
        { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&apos;", "'" }, { "&amp;", "&" },
    };
    for (const auto& [entity, plain] : entities) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::char_traits<char>::length(entity), plain);
    }
    return text;
}

// The text of every <t> element inside one XML fragment, concatenated.
inline std::string textsIn(const std::string& xml)
{
    std::string text;
    for (std::size_t at = xml.find("<t"); at != std::string::npos; at = xml.find("<t", at + 1)) {
        if (xml[at + 2] != '>' && xml[at + 2] != ' ')
            continue;
        const std::size_t start = xml.find('>', at) + 1;
        if (xml[start - 2] == '/')
            continue;
        text += xmlText(xml.substr(start, xml.find("</t>", start) - start));
    }
    return text;
}

// Cell reference ("A1") -> text, from the first worksheet.
inline std::map<std::string, std::string> xlsxCells(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    std::vector<std::string> shared;
    if (auto strings = zipMember(bytes, "xl/sharedStrings.xml")) {
        for (std::size_t at = strings->find("<si>"); at != std::string::npos; at = strings->find("<si>", at + 1))
            shared.push_back(textsIn(strings->substr(at, strings->find("</si>", at) - at)));
    }
    std::map<std::string, std::string> cells;
    const auto sheet = zipMember(bytes, "xl/worksheets/sheet1.xml");
    if (!sheet)
        return cells;
    for (std::size_t at = sheet->find("<c "); at != std::string::npos; at = sheet->find("<c ", at + 1)) {
        const std::size_t close = sheet->find('>', at);
        const std::string head = sheet->substr(at, close - at);
        const std::size_t ref = head.find("r=\"") + 3;
        const std::string name = head.substr(ref, head.find('"', ref) - ref);
        if (head.back() == '/')
            continue;
        const std::string body = sheet->substr(close + 1, sheet->find("</c>", close) - close - 1);
        if (head.find("t=\"s\"") != std::string::npos) {
            const std::size_t v = body.find("<v>") + 3;
            cells[name] = shared.at(std::stoul(body.substr(v, body.find("</v>") - v)));
        } else if (head.find("t=\"inlineStr\"") != std::string::npos) {
            cells[name] = textsIn(body);
        } else if (const std::size_t v = body.find("<v>"); v != std::string::npos) {
            cells[name] = body.substr(v + 3, body.find("</v>") - v - 3);
        }
    }
    return cells;
}

} // namespace kestrelon::testing
