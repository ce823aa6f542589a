/*
 * Keeps an INI text as a list of lines and answers every query by scanning and parsing those lines
 * again, so there is no index to keep up to date after an edit. Lookups go from findSection() to
 * findKey(), both built on two line parsers and a comparison without regard to case. The typed
 * readers go through value() and the typed writers through writeString(). fromText() and toText()
 * convert between the text and the lines, with the line-end style and the final line break held as
 * flags; load() and save() add the file and its encoding.
 */
#include "core/common/IniFile.h"

#include "core/common/NumberFormat.h"

namespace kestrelon::core {

namespace {

// The first ']' closes the name and anything after it is ignored: "[ Main ] x" gives "Main", and
// "[]" is a section with an empty name. The name is a view into the given line and lasts no longer
// than that line's text.
bool isSectionLine(std::string_view line, std::string_view* name = nullptr)
{
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    if (name)
        *name = trimmed(line.substr(1, close - 1));
    return true;
}

// Splits at the first '=', so "a=b=c" gives the key "a" and the value "b=c". Lines starting with
// ';' or '#' are not entries even when they hold a '='. Both results are views into the line and
// stay unchanged when it returns false.
bool splitEntry(std::string_view line, std::string_view& key, std::string_view& value)
{
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return false;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = trimmed(line.substr(0, eq));
    value = trimmed(line.substr(eq + 1));
    return true;
}

char32_t upperOf(char32_t cp)
{
    if (cp >= 'a' && cp <= 'z')
        return cp - 32;
    // The Cyrillic letters fold in two blocks with different distances: U+0430..U+044F lie 0x20
    // above their capitals, U+0450..U+045F 0x50 above, so U+0451 becomes U+0401.
    if (cp >= 0x0430 && cp <= 0x044F)
        return cp - 0x20;
    if (cp >= 0x0450 && cp <= 0x045F)
        return cp - 0x50;
    return cp;
}

char32_t lowerOf(char32_t cp)
{
    if (cp >= 'A' && cp <= 'Z')
        return cp + 32;
    if (cp >= 0x0410 && cp <= 0x042F)
        return cp + 0x20;
    if (cp >= 0x0400 && cp <= 0x040F)
        return cp + 0x50;
    return cp;
}

// The map must keep ASCII within ASCII and two-byte code points within two bytes; both maps above
// do, so the result has the same length in bytes as the text.
template <typename Map>
std::string mapCase(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out += static_cast<char>(map(b0));
            ++i;
            continue;
        }
        // Only two-byte sequences hold the letters we fold; copy anything else unchanged.
        if ((b0 & 0xE0) == 0xC0 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // The bytes D1 91 give 0x11 << 6 | 0x11 = U+0451; in upper case that is U+0401,
            // written back as D0 81.
            char32_t cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            cp = map(cp);
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
            i += 2;
            continue;
        }
        // Longer sequences pass through here byte by byte, as do broken ones, so malformed text is
        // kept as it is.
        out += text[i];
        ++i;
    }
    return out;
}

} // namespace

std::string toUpperUtf8(std::string_view text)
{
    return mapCase(text, upperOf);
}

std::string toLowerUtf8(std::string_view text)
{
    return mapCase(text, lowerOf);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    // Folding does not change the length in bytes, so texts of different size cannot be equal.
    if (a.size() != b.size())
        return false;
    // Pure ASCII is decided in the loop without building strings; the first byte above 0x7F on
    // either side sends the whole pair to the folding comparison.
    bool ascii = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80) {
            ascii = false;
            break;
        }
        if (upperOf(ca) != upperOf(cb))
            return false;
    }
    return ascii || toUpperUtf8(a) == toUpperUtf8(b);
}

IniFile::IniFile(std::string path) : m_path(std::move(path)) { }

IniFile IniFile::fromText(std::string_view text)
{
    IniFile ini;
    ini.m_lines.clear();
    // One CR LF anywhere makes toText() write CR LF after every line, so mixed line ends come out
    // uniform.
    ini.m_crlf = text.find("\r\n") != std::string_view::npos;
    // "a\nb" and "a\nb\n" give the same two lines; this flag alone tells them apart when the text
    // is written back.
    ini.m_trailingNewline = text.empty() || text.back() == '\n';
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ini.m_lines.emplace_back(line);
        start = end + 1;
    }
    return ini;
}

std::string IniFile::toText() const
{
    const char* eol = m_crlf ? "\r\n" : "\n";
    std::string text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i];
        if (i + 1 < m_lines.size() || m_trailingNewline)
            text += eol;
    }
    return text;
}

Result<void> IniFile::load()
{
    auto bytes = readFileBytes(m_path);
    if (!bytes) {
        // A missing file is an empty INI file, as on Windows.
        *this = IniFile(m_path);
        return {};
    }
    DecodedText decoded = decodeText(*bytes);
    IniFile loaded = fromText(decoded.text);
    // fromText() leaves the path and the encoding at their defaults, so both must be set before
    // the object is replaced, or save() would lose its target.
    loaded.m_path = m_path;
    loaded.m_encoding = decoded.encoding;
    *this = std::move(loaded);
    return {};
}

Result<void> IniFile::save() const
{
    return writeTextFile(m_path, toText(), m_encoding);
}

// The first section of that name wins; reads and key writes do not reach a later one with the same
// name.
std::optional<std::size_t> IniFile::findSection(std::string_view section) const
{
    std::string_view name;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (isSectionLine(m_lines[i], &name) && equalsIgnoreCase(name, section))
            return i;
    }
    return std::nullopt;
}

// The index just past the section: the next header, or the number of lines for the last section.
// Blank lines before the next header still belong to it.
std::size_t IniFile::sectionEnd(std::size_t headerIndex) const
{
    std::size_t i = headerIndex + 1;
    while (i < m_lines.size() && !isSectionLine(m_lines[i]))
        ++i;
    return i;
}

std::optional<std::size_t> IniFile::findKey(std::size_t headerIndex, std::string_view key) const
{
    const std::size_t end = sectionEnd(headerIndex);
    std::string_view k, v;
    for (std::size_t i = headerIndex + 1; i < end; ++i) {
        if (splitEntry(m_lines[i], k, v) && equalsIgnoreCase(k, key))
            return i;
    }
    return std::nullopt;
}

bool IniFile::sectionExists(std::string_view section) const
{
    return findSection(section).has_value();
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const
{
    return value(section, key).has_value();
}

// A name that occurs twice is listed twice, spelt as in the file.
std::vector<std::string> IniFile::sections() const
{
    std::vector<std::string> names;
    std::string_view name;
    for (const auto& line : m_lines) {
        if (isSectionLine(line, &name))
            names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::vector<std::string> names;
    const auto header = findSection(section);
    if (!header)
        return names;
    const std::size_t end = sectionEnd(*header);
    std::string_view k, v;
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (splitEntry(m_lines[i], k, v))
            names.emplace_back(k);
    }
    return names;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const auto header = findSection(section);
    if (!header)
        return std::nullopt;
    const auto line = findKey(*header, key);
    if (!line)
        return std::nullopt;
    std::string_view k, v;
    // Cannot fail here, as findKey() accepted this line through the same parser. The value is
    // copied because the view points into m_lines.
    splitEntry(m_lines[*line], k, v);
    return std::string(v);
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    auto v = value(section, key);
    // The default stands for a missing key; "Key=" is present and gives an empty text.
    return v ? *v : std::string(defaultValue);
}

std::int64_t IniFile::readInteger(std::string_view section, std::string_view key, std::int64_t defaultValue) const
{
    auto v = value(section, key);
    if (!v)
        return defaultValue;
    auto parsed = parseInteger(*v);
    return parsed ? *parsed : defaultValue;
}

double IniFile::readFloat(std::string_view section, std::string_view key, double defaultValue) const
{
    auto v = value(section, key);
    if (!v)
        return defaultValue;
    auto parsed = parseReal(*v);
    return parsed ? *parsed : defaultValue;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string entry = std::string(key) + "=" + std::string(value);
    auto header = findSection(section);
    if (!header) {
        if (!m_lines.empty() && !m_trailingNewline) {
            m_trailingNewline = true;
        }
        m_lines.push_back("[" + std::string(section) + "]");
        m_lines.push_back(std::move(entry));
        m_trailingNewline = true;
        return;
    }
    // The whole line is replaced, so the spacing and the spelling of the key become the caller's:
    // writing "name" over "Name = 1" leaves "name=2".
    if (auto line = findKey(*header, key)) {
        m_lines[*line] = std::move(entry);
        return;
    }
    // After the section's last entry (or its header), before any blank lines that end it.
    std::size_t insertAt = *header + 1;
    const std::size_t end = sectionEnd(*header);
    // With the header at 3, entries at 4 and 5, a blank line at 6 and the next header at 7, this
    // ends at 6. Any line that is not blank counts, so a closing comment stays above the new
    // entry.
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (!trimmed(m_lines[i]).empty())
            insertAt = i + 1;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
    // The new entry became the file's last line, so it gets a line break after it.
    if (insertAt == m_lines.size() - 1)
        m_trailingNewline = true;
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int64_t value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeFloat(std::string_view section, std::string_view key, double value)
{
    writeString(section, key, floatToStr(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::eraseSection(std::string_view section)
{
    // Repeated because findSection() gives one section at a time; a duplicate left behind would
    // become the one that is read. Each pass removes at least the header, so the loop ends.
    while (auto header = findSection(section)) {
        const std::size_t end = sectionEnd(*header);
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*header),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

void IniFile::deleteKey(std::string_view section, std::string_view key)
{
    const auto header = findSection(section);
    if (!header)
        return;
    if (auto line = findKey(*header, key))
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
}

std::vector<std::string> IniFile::preamble() const
{
    std::vector<std::string> lines;
    for (const auto& line : m_lines) {
        if (isSectionLine(line))
            break;
        lines.push_back(line);
    }
    return lines;
}

// Without a section header the whole content counts as preamble and is replaced. A given line that
// reads as "[Name]" acts as a section header from then on.
void IniFile::setPreamble(const std::vector<std::string>& lines)
{
    std::size_t first = 0;
    while (first < m_lines.size() && !isSectionLine(m_lines[first]))
        ++first;
    m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(first));
    m_lines.insert(m_lines.begin(), lines.begin(), lines.end());
}

} // namespace kestrelon::core
