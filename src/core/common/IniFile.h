#pragma once
// An INI file with the Windows semantics the program's files rely on.
//
// Sections are "[Name]" lines, entries "Key=Value" lines; section names and keys compare without
// regard to case. The file is kept as its lines: writing a key replaces its line in place, a new key
// is appended after the last entry of its section, a new section is appended at the end of the file.
// Lines before the first section (a trading-system file's script text) and lines that are neither
// sections nor entries are kept untouched. Values are returned as stored, without surrounding blanks.
//
// The object works in memory: load() reads a file (missing file = empty), save() writes it back
// atomically in the encoding it was read in (new files are UTF-8). A failed save leaves the previous
// file intact and reports the system's message.

#include "core/common/Result.h"
#include "core/common/TextEncoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string path);

    // Reads the file at path(); a missing file gives an empty INI and success.
    Result<void> load();
    Result<void> save() const;
    static IniFile fromText(std::string_view utf8Text);
    std::string toText() const;

    const std::string& path() const { return m_path; }
    void setPath(std::string path) { m_path = std::move(path); }
    TextEncoding encoding() const { return m_encoding; }
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const; // in file order
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // A value that is not a whole number gives the default (as Windows does).
    std::int64_t readInteger(std::string_view section, std::string_view key, std::int64_t defaultValue) const;
    // A value that is not a number gives the default.
    double readFloat(std::string_view section, std::string_view key, double defaultValue) const;
    // Booleans are stored as integers: any non-zero integer is true; unreadable text gives the default.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int64_t value);
    void writeFloat(std::string_view section, std::string_view key, double value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    void eraseSection(std::string_view section);
    void deleteKey(std::string_view section, std::string_view key);

    // The lines before the first section (empty when the file starts with a section).
    std::vector<std::string> preamble() const;
    void setPreamble(const std::vector<std::string>& lines);

private:
    std::optional<std::size_t> findSection(std::string_view section) const;
    std::size_t sectionEnd(std::size_t headerIndex) const;
    std::optional<std::size_t> findKey(std::size_t headerIndex, std::string_view key) const;

    std::string m_path;
    TextEncoding m_encoding = TextEncoding::Utf8;
    std::vector<std::string> m_lines;
    bool m_trailingNewline = true;
    bool m_crlf = false;
};

// Case-insensitive comparison for ASCII and Cyrillic letters (UTF-8).
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string toUpperUtf8(std::string_view text);
std::string toLowerUtf8(std::string_view text);

} // namespace kestrelon::core
