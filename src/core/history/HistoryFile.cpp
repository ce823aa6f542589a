/*
 * Turns the text of a candle history into a vector of records. The text comes from a memory
 * mapping or, when mapping is not possible, from a buffer filled by read(); either way the parser
 * works on one string_view and keeps views into it. The lines are counted first, because the
 * loading limit is measured from the end and the number of lines to skip must be known before
 * conversion starts. One LineParser then takes the remaining lines in order, and the first failing
 * line ends the load with its error. Running out of memory is turned into an ordinary error at the
 * outer calls.
 */
#include "core/history/HistoryFile.h"

#include "core/common/IniFile.h"
#include "core/common/NumberFormat.h"
#include "core/common/OleDate.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelon::core {

namespace {

// The order is relied on twice: the values index kFieldNames, and LineParser::parse computes Open
// to Close as 4 + f, so those four must stay adjacent and start at 4.
enum class Field { Ticker, Per, Date, Time, Open, High, Low, Close, Volume };

// One name per Field value, in the same order. They appear in the message and in the location
// string of an error.
constexpr const char* kFieldNames[] = { "TICKER", "PER", "DTYYMMDD", "TIME", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME" };

// How lines end, decided once for a whole text, so counting, skipping and parsing agree on where
// each line starts.
struct Breaks {
    char separator = '\n';
    bool stripCr = true; // LF mode: a CR before the LF belongs to the break
};

// Only the first CR and the first LF decide. "a\r\nb" has the CR at 1 and the LF at 2, so 1 + 1 <
// 2 fails and LF mode is chosen; "a\rb\n" has them at 1 and 3 and gives CR mode. In CR mode a
// later LF is ordinary line content.
Breaks detectBreaks(std::string_view text)
{
    const std::size_t lf = text.find('\n');
    const std::size_t cr = text.find('\r');
    if (cr != std::string_view::npos && (lf == std::string_view::npos || cr + 1 < lf))
        return Breaks { '\r', false }; // old Mac text: CR alone ends a line
    return Breaks { '\n', true };
}

// Counts the separator bytes eight at a time: a byte of x = word ^ pattern is zero exactly where
// the word holds the separator, and the expression below sets the top bit of every zero byte.
std::size_t countBreaks(std::string_view text, char separator)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(separator);
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        // memcpy allows a read from any alignment. The byte order does not matter, as only the
        // number of matches is used.
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t x = word ^ pattern;
        // Adding 0x7F to the low seven bits raises the top bit of a byte when any of them is set.
        // The largest sum is 0xFE, so nothing carries into the neighbouring byte and each byte is
        // judged alone.
        const std::uint64_t zeroBytes = ~(((x & kLow7) + kLow7) | x | kLow7);
        // The shift leaves 1 in each matching byte, and the multiplication adds all eight bytes
        // into the top one. Three separators in a word give 3 there; the sum is at most 8, so it
        // cannot overflow the byte.
        count += static_cast<std::size_t>(((zeroBytes >> 7) * 0x0101010101010101ULL) >> 56);
    }
    // The last bytes, at most seven, do not fill a word and are compared singly.
    for (; i < text.size(); ++i)
        count += text[i] == separator ? 1 : 0;
    return count;
}

// The detail follows the line number directly, so callers begin it with their own punctuation, ",
// поле " or ": ".
std::string errorMessage(std::string_view fileName, std::size_t line, std::string_view detail)
{
    std::string message = "Ошибка в файле истории \"";
    message += fileName;
    message += "\", строка ";
    message += std::to_string(line);
    message += detail;
    return message;
}

// Besides the message, the error gets a location of the form file:line:FIELD, for example
// "a.txt:12:OPEN".
Error fieldError(std::string_view fileName, std::size_t line, Field field, std::string_view reason)
{
    std::string detail = ", поле ";
    detail += kFieldNames[static_cast<int>(field)];
    detail += ": ";
    detail += reason;
    std::string where = std::string(fileName) + ":" + std::to_string(line) + ":" + kFieldNames[static_cast<int>(field)];
    return makeError("history.bad-field", errorMessage(fileName, line, detail), std::move(where));
}

// A bad field is echoed with at most this many characters (a 10 MB field would otherwise become a
// 10 MB message box).
constexpr std::size_t kEchoCharacters = 80;

// Characters are counted, not bytes: UTF-8 continuation bytes (10xxxxxx) are taken along with the
// byte before them, so the cut does not fall inside a character. The result is a view into text,
// and cut tells whether something was left out.
std::string_view echoed(std::string_view text, bool& cut)
{
    std::size_t pos = 0;
    for (std::size_t n = 0; n < kEchoCharacters && pos < text.size(); ++n) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0U) == 0x80U)
            ++pos;
    }
    cut = pos < text.size();
    return text.substr(0, pos);
}

// The closing period is added here, so what is passed without one.
Error valueError(std::string_view fileName, std::size_t line, Field field, std::string_view text, std::string_view what)
{
    bool cut = false;
    text = echoed(text, cut);
    std::string reason = "\"";
    reason += text;
    if (cut)
        reason += "…";
    reason += "\" ";
    reason += what;
    reason += ".";
    return fieldError(fileName, line, field, reason);
}

// The caller must make sure that two bytes can be read at p. Signs and blanks are refused, and
// value is unchanged on failure.
bool twoDigits(const char* p, int& value)
{
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9')
        return false;
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

bool parseDate(std::string_view text, double& date)
{
    // The length has to be checked before the fixed offsets below are read.
    if (text.size() != 8)
        return false;
    int century = 0, yy = 0, month = 0, day = 0;
    if (!twoDigits(text.data(), century) || !twoDigits(text.data() + 2, yy) || !twoDigits(text.data() + 4, month)
        || !twoDigits(text.data() + 6, day))
        return false;
    // "19890606" arrives here as 19, 89, 6 and 6, and 19 * 100 + 89 gives 1989.
    const auto encoded = encodeDate(century * 100 + yy, month, day);
    if (!encoded)
        return false;
    date = *encoded;
    return true;
}

// "093000" gives 9, 30 and 0. The size test stands first in the condition, so short text is
// rejected before its digits are read.
bool parseTime(std::string_view text, double& time)
{
    int hour = 0, minute = 0, second = 0;
    if (text.size() != 6 || !twoDigits(text.data(), hour) || !twoDigits(text.data() + 2, minute)
        || !twoDigits(text.data() + 4, second))
        return false;
    const auto encoded = encodeTime(hour, minute, second, 0);
    if (!encoded)
        return false;
    time = *encoded;
    return true;
}

// The limit applies to the absolute value and is inclusive. LineParser::parse checks it after
// every way of reading a price.
constexpr double kMaxPrice = 1e9;

// Indexed by the number of decimals. Both users accept at most 15 digits before they index it, so
// the index stays within the table, and each entry is exact as a double.
constexpr double kPowersOfTen[]
    = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16 };

// The exact fast path for plain decimals ("1.200370", "108.66"): with at most 15 significant
// digits the digits form an integer m < 2^53 and m / 10^k is one correctly rounded division,
// the same double std::from_chars gives. Anything else goes to std::from_chars.
bool parsePlainDecimal(std::string_view text, double& value)
{
    // Sixteen characters are 15 digits and a point. The bound also keeps the mantissa far below
    // the range of 64 bits.
    if (text.empty() || text.size() > 16)
        return false;
    std::uint64_t mantissa = 0;
    int digits = 0;
    // -1 means that no point has been seen; from 0 on it counts the digits after the point.
    // "108.66" ends with mantissa 10866 and decimals 2, hence 10866 / 100.
    int decimals = -1;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            ++digits;
            if (decimals >= 0)
                ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 15)
        return false;
    value = static_cast<double>(mantissa);
    if (decimals > 0)
        value /= kPowersOfTen[decimals];
    return true;
}

// Tries the cheapest reading first and the most tolerant last. Exponents, "nan" and "inf" can
// succeed here, so the caller has to check the size of the result.
bool parsePrice(std::string_view text, double& value)
{
    if (parsePlainDecimal(text, value))
        return true;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole field must be consumed: from_chars reads "1.5x" as 1.5 and stops at the x without
    // an error.
    if (ec == std::errc() && ptr == end)
        return true;
    const auto slow = parseReal(text); // blanks around the number, a leading "+"
    if (!slow)
        return false;
    value = *slow;
    return true;
}

// Read as an integer first, so a fraction is not accepted by from_chars. The conversion to double
// is exact up to 2^53; larger volumes may be rounded.
bool parseVolume(std::string_view text, double& value)
{
    long long whole = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, whole);
    if (ec != std::errc() || ptr != end) {
        const auto slow = parseInteger(text);
        if (!slow)
            return false;
        whole = *slow;
    }
    value = static_cast<double>(whole);
    return true;
}

// Walks the fields of one line. next() takes the text up to the next "," (trying the usual width
// first); plainPrice() reads a plain decimal that ends at a "," in the same pass.
struct Cursor {
    // The first unread byte; after a field has been taken it stands just past that field's comma.
    const char* p;
    const char* end;

    // Returns false when no comma is left, so the last field of a line cannot be read with it;
    // rest() is for that one.
    bool next(std::string_view& field, std::size_t usualWidth)
    {
        // The size test keeps p[usualWidth] inside the line. Only the byte at that position is
        // looked at, not those before it, so pass a width only for a field whose parser refuses a
        // comma, as parseDate and parseTime do. 0 turns the shortcut off.
        if (usualWidth != 0 && static_cast<std::size_t>(end - p) > usualWidth && p[usualWidth] == ',') {
            field = std::string_view(p, usualWidth);
            p += usualWidth + 1;
            return true;
        }
        const char* start = p;
        while (p != end && *p != ',')
            ++p;
        if (p == end)
            return false;
        field = std::string_view(start, static_cast<std::size_t>(p - start));
        ++p;
        return true;
    }

    // The scan runs on its own pointer and p moves only on success. After false the caller can
    // therefore read the same field again with next() and parsePrice.
    bool plainPrice(double& value)
    {
        std::uint64_t mantissa = 0;
        int digits = 0;
        int decimals = -1;
        for (const char* q = p; q != end; ++q) {
            const char c = *q;
            if (c >= '0' && c <= '9') {
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
                ++digits;
                decimals += decimals >= 0 ? 1 : 0;
            } else if (c == '.' && decimals < 0) {
                decimals = 0;
            } else if (c == ',') {
                // The digit count is checked before the mantissa is used: a very long run of
                // digits may have wrapped it, and those runs are refused here.
                if (digits == 0 || digits > 15)
                    return false;
                value = static_cast<double>(mantissa);
                if (decimals > 0)
                    value /= kPowersOfTen[decimals];
                p = q + 1;
                return true;
            } else {
                return false;
            }
        }
        // The line ended without a comma. The caller's next() then fails too, and the following
        // field is reported as missing.
        return false;
    }

    std::string_view rest() const { return std::string_view(p, static_cast<std::size_t>(end - p)); }
};

// One parser serves a whole load. Its members are views into the text and the file name, not
// copies, so both must outlive it.
class LineParser {
public:
    explicit LineParser(std::string_view fileName) : m_fileName(fileName) { }

    // Parses one candle line into candle; the line has no break characters.
    // line -> TICKER ',' PER ',' DATE ',' TIME ',' OPEN ',' HIGH ',' LOW ',' CLOSE ',' VOLUME
    Result<void> parse(std::string_view line, std::size_t lineNumber, TCandleRec& candle)
    {
        if (line.empty())
            return makeError("history.empty-line", errorMessage(m_fileName, lineNumber, ": пустая строка."),
                             std::string(m_fileName) + ":" + std::to_string(lineNumber));
        Cursor cursor { line.data(), line.data() + line.size() };
        std::string_view field;
        // No comma after a field means that the one following it is absent: a line holding just
        // "GBP_D" is reported as lacking PER. The same shift applies to the calls below.
        if (!cursor.next(field, 0))
            return missing(lineNumber, Field::Per);
        // Replaced on each line, which is how the last line's ticker and period come to count.
        m_ticker = field;
        if (!cursor.next(field, 0))
            return missing(lineNumber, Field::Date);
        m_period = field;
        if (!cursor.next(field, 8))
            return missing(lineNumber, Field::Time);
        if (field == m_lastDateText) {
            candle.date = m_lastDate;
        } else {
            if (!parseDate(field, candle.date))
                return valueError(m_fileName, lineNumber, Field::Date, field, "не является датой");
            m_lastDateText = field;
            m_lastDate = candle.date;
        }
        if (!cursor.next(field, 6))
            return missing(lineNumber, Field::Open);
        if (!parseTime(field, candle.time))
            return valueError(m_fileName, lineNumber, Field::Time, field, "не является временем");
        double* prices[4] = { &candle.open, &candle.high, &candle.low, &candle.close };
        for (int f = 0; f < 4; ++f) {
            // Kept because both ways of reading move the cursor past the price, whose text is
            // needed again if the value is out of range.
            const char* start = cursor.p;
            if (!cursor.plainPrice(*prices[f])) {
                if (!cursor.next(field, 0))
                    return missing(lineNumber, static_cast<Field>(5 + f));
                if (!parsePrice(field, *prices[f]))
                    return valueError(m_fileName, lineNumber, static_cast<Field>(4 + f), field, "не является числом");
            }
            // nan, inf and prices no pair ever had (the dealer's arithmetic would lose them).
            if (!(std::fabs(*prices[f]) <= kMaxPrice)) {
                // The cursor stands one past the comma on both routes, hence the - 1. The
                // condition is written as a negation because nan fails every comparison and would
                // slip through a plain "> kMaxPrice".
                field = std::string_view(start, static_cast<std::size_t>(cursor.p - start - 1));
                return valueError(m_fileName, lineNumber, static_cast<Field>(4 + f), field,
                                  std::isfinite(*prices[f]) ? "не является допустимой ценой" : "не является числом");
            }
        }
        // Further commas are not split off; they become part of the volume text.
        field = cursor.rest();
        if (!parseVolume(field, candle.volume))
            return valueError(m_fileName, lineNumber, Field::Volume, field, "не является целым числом");
        candle.candleColor = -1;
        return {};
    }

    // A view into the line parsed last, empty before the first one.
    std::string_view ticker() const { return m_ticker; }

    Error missing(std::size_t lineNumber, Field field) const
    {
        return fieldError(m_fileName, lineNumber, field, "поле отсутствует.");
    }

    std::string_view period() const { return m_period; }

private:
    std::string_view m_fileName;
    std::string_view m_ticker;
    std::string_view m_period;
    std::string_view m_lastDateText;
    double m_lastDate = 0;
};

} // namespace

// "a\nb" has one break and an unfinished line, so 2; "a\nb\n" has two breaks and nothing after
// them, also 2. In CR LF text the LFs are counted.
std::size_t countTextLines(std::string_view text)
{
    if (text.empty())
        return 0;
    const Breaks breaks = detectBreaks(text);
    std::size_t lines = countBreaks(text, breaks.separator);
    if (text.back() != breaks.separator)
        ++lines;
    return lines;
}

namespace {

Result<ParsedHistory> parseLines(std::string_view text, std::string_view fileName, long long loadCandles,
                                 const ParseProgress& progress)
{
    ParsedHistory out;
    const Breaks breaks = detectBreaks(text);
    const std::size_t lines = countTextLines(text);
    // The header is not a candle. The test keeps an empty text from wrapping the unsigned
    // subtraction.
    const std::size_t fileCandles = lines > 0 ? lines - 1 : 0;
    // One below the int maximum, because the vector also holds entry 0 and cnt() converts its size
    // to int.
    if (fileCandles > static_cast<std::size_t>(std::numeric_limits<int>::max() - 1))
        return makeError("history.too-large", "Файл истории \"" + std::string(fileName) + "\" слишком велик.");
    out.fileCandles = static_cast<int>(fileCandles);
    std::size_t toLoad = fileCandles;
    // With 100 candles a limit of 30 loads 30 and skips 70, 100 loads all, and 150 loads all and
    // sets limitAboveCount. The test for >= 1 comes before the cast, which would turn a negative
    // limit into a huge one.
    if (loadCandles >= 1 && static_cast<unsigned long long>(loadCandles) <= fileCandles)
        toLoad = static_cast<std::size_t>(loadCandles);
    else if (loadCandles >= 1)
        out.limitAboveCount = true;
    out.skipped = static_cast<int>(fileCandles - toLoad);

    // Skip the header and the oldest lines without reading them.
    std::size_t position = 0;
    // Passes the header and the skipped lines, 71 breaks when 70 candles are left out, and leaves
    // position at the first line to convert.
    for (std::size_t skip = 0; skip < 1 + static_cast<std::size_t>(out.skipped) && position < text.size(); ++skip) {
        const std::size_t end = text.find(breaks.separator, position);
        position = end == std::string_view::npos ? text.size() : end + 1;
    }

    // Room for entry 0 and all candles at once, so the vector does not grow during the loop. A
    // load too big for memory tends to fail here, before any line is converted.
    out.candles.reserve(toLoad + 1);
    out.candles.emplace_back();
    LineParser parser(fileName);
    std::size_t lineNumber = 1 + static_cast<std::size_t>(out.skipped);
    // The progress is told each time another 1 % of the text has been passed (one comparison a
    // line; without a listener the mark is never reached).
    const std::size_t progressStep = std::max<std::size_t>(1, text.size() / 100);
    // The unreachable mark also protects an empty progress, since calling an empty std::function
    // throws.
    std::size_t nextReport = progress ? position + progressStep : std::numeric_limits<std::size_t>::max();
    const int total = static_cast<int>(toLoad);
    for (std::size_t k = 0; k < toLoad; ++k) {
        if (position >= nextReport) {
            progress(static_cast<int>(k), total);
            // Measured from the current position, so a line longer than several steps causes one
            // report and not a burst.
            nextReport = position + progressStep;
        }
        const char* start = text.data() + position;
        const std::size_t remaining = text.size() - position;
        // A null result means the last line has no break, and it runs to the end of the text.
        const void* found = std::memchr(start, breaks.separator, remaining);
        std::size_t length = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : remaining;
        // Must come before the CR is trimmed: it needs the full length to land on the next line.
        position += found ? length + 1 : length;
        if (breaks.stripCr && length > 0 && start[length - 1] == '\r')
            --length;
        ++lineNumber;
        // The record is filled in place. If the line fails, the half-filled entry goes away with
        // out, since only the error is returned.
        TCandleRec& candle = out.candles.emplace_back();
        Result<void> parsed = parser.parse(std::string_view(start, length), lineNumber, candle);
        if (!parsed)
            return parsed.error();
    }
    // Without candles the parser has seen no line and both strings stay empty. Upper-casing here
    // happens once per load.
    if (toLoad > 0) {
        out.ticker = toUpperUtf8(parser.ticker());
        out.periodCode = toUpperUtf8(parser.period());
    }
    return out;
}

} // namespace

HistoryFileText::~HistoryFileText()
{
    // m_size still holds the mapped length, as munmap needs. The descriptor was closed in
    // openFile.
    if (m_mapped)
        ::munmap(m_mapped, m_size);
}

// Meant for one call per object: openFile expects m_mapped to be null and m_buffer to be empty. An
// empty reason stands for success.
Result<void> HistoryFileText::open(const std::string& path)
{
    const std::string reason = openFile(path);
    if (reason.empty())
        return {};
    return makeError("history.cannot-open", "Не удается открыть файл истории \"" + path + "\": " + reason + ".", path);
}

std::string HistoryFileText::openFile(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO without a writer would wait for ever; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info { };
    // Asked of the open descriptor, not of the path, so the type and size belong to the very file
    // that is read.
    if (::fstat(fd, &info) != 0) {
        // Taken before close(), which may change errno.
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return reason;
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return "это каталог";
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return "это не обычный файл";
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string reason;
    // mmap refuses a length of 0, so a file reporting no size goes to the read loop.
    if (info.st_size > 0) {
        m_size = static_cast<std::size_t>(info.st_size);
        void* mapped = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped != MAP_FAILED) {
            // A mapping stays valid after its descriptor is closed, so only the destructor has to
            // release it.
            m_mapped = mapped;
            ::madvise(mapped, m_size, MADV_SEQUENTIAL);
            ::close(fd);
            return {};
        }
        // Without a mapping the size has no meaning; the text is then m_buffer.
        m_size = 0;
    }
    // A file that cannot be mapped (or reports no size, as some virtual files do) is read; one
    // larger than memory is an error, not an abort.
    char buffer[1 << 14];
    try {
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0) {
                // A signal interrupted the read before any data came; the call is simply repeated.
                if (errno == EINTR)
                    continue;
                reason = std::strerror(errno);
                break;
            }
            m_buffer.append(buffer, static_cast<std::size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        // Gives up the partial text first, which frees memory for the message.
        m_buffer = std::string();
        reason = "файл не помещается в памяти";
    }
    ::close(fd);
    return reason;
}

// A set m_mapped selects the mapping, otherwise the buffer. Before open and for an empty file the
// view is empty. After a failed read the buffer may hold part of the file, so use the text only
// when open succeeded.
std::string_view HistoryFileText::text() const
{
    return m_mapped ? std::string_view(static_cast<const char*>(m_mapped), m_size) : std::string_view(m_buffer);
}

Result<ParsedHistory> parseHistoryText(std::string_view text, std::string_view fileName, long long loadCandles,
                                       const ParseProgress& progress)
{
    try {
        // By the time the handler builds its message, unwinding has freed the candles collected so
        // far.
        return parseLines(text, fileName, loadCandles, progress);
    } catch (const std::bad_alloc&) {
        return makeError("history.too-large", "Файл истории \"" + std::string(fileName) + "\" не помещается в памяти.");
    }
}

Result<ParsedHistory> readHistoryFile(const std::string& path, long long loadCandles)
{
    // Lives until the return, long enough for the views of the parser. The result holds its own
    // strings and numbers, so nothing in it refers to the mapping afterwards.
    HistoryFileText file;
    Result<void> opened = file.open(path);
    if (!opened)
        return opened.error();
    return parseHistoryText(file.text(), path, loadCandles);
}

} // namespace kestrelon::core
