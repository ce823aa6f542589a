/*
 * Keeps a binary copy of a parsed history text so that a later load can read numbers instead of
 * parsing again. Storing records the source file's size, times, inode and a hash of its two ends,
 * then writes header, texts, candles and a closing hash. Loading takes the same measurements
 * afresh and gives nothing when one of them differs. Both directions must pass the same pieces to
 * Hash in the same order, so a layout change on one side has to be made on the other. Failures
 * stay quiet: a load returns nullopt and a store simply returns.
 */
#include "core/history/HistoryCache.h"

#include "core/common/TextEncoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelon::core {

namespace {

constexpr std::array<char, 8> kMagic { 'K', 'S', 'T', 'R', 'H', 'I', 'S', 'T' };
// Loading accepts this number alone, so a changed file layout needs a new one to keep older files
// from being read by the new rules.
constexpr std::uint32_t kVersion = 1;
// Date, time, open, high, low, close, volume; the writer and the reader both spell out this order.
constexpr std::size_t kRealsPerCandle = 7;
constexpr std::size_t kSampleBytes = 4096;
constexpr std::size_t kChunkCandles = 4096;

// The fixed part of a cache file; the path, ticker and period texts follow it, then the candles,
// then the hash of all bytes before the hash.
struct Header {
    // The struct is written and read as raw memory, so the order and width of the fields are the
    // file format, in the machine's own byte order.
    std::array<char, 8> magic {};
    std::uint32_t version = 0;
    std::uint32_t pathLength = 0;
    std::uint64_t sourceSize = 0;
    std::int64_t modified = 0; // nanoseconds
    std::int64_t changed = 0;  // nanoseconds
    std::uint64_t inode = 0;
    std::uint64_t sample = 0; // hash of the source's first and last kSampleBytes
    std::uint64_t candles = 0;
    std::uint32_t tickerLength = 0;
    std::uint32_t periodLength = 0;
};

// A 64-bit hash over bytes, eight at a time.
class Hash {
public:
    // How the input is split matters: the remainder of each call is padded to a word of its own,
    // so "abc" then "def" does not hash like "abcdef". Splits at multiples of 8 bytes make no
    // difference, and an empty piece adds nothing.
    void add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        while (size >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, 8);
            mix(word);
            bytes += 8;
            size -= 8;
        }
        if (size > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, size);
            // At most 7 bytes are left, so on a little-endian machine the top byte is free for
            // their count; a lone "a" thus differs from "a" followed by a zero byte.
            mix(word ^ (std::uint64_t { size } << 56));
        }
    }
    std::uint64_t value() const { return m_state ^ (m_state >> 31); }

private:
    // Both steps can be undone (the multiplier is odd), so two inputs split alike that differ in a
    // single word always end in different states. The multiplication carries changes upwards, the
    // shift brings them back down.
    void mix(std::uint64_t word)
    {
        m_state = (m_state ^ word) * 0x9E3779B97F4A7C15ULL;
        m_state ^= m_state >> 29;
    }
    std::uint64_t m_state = 0xCBF29CE484222325ULL;
};

std::int64_t nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
}

// Resolves symbolic links as well, so different spellings of one path share a cache file. Gives an
// empty string when the path cannot be resolved; realpath allocates the buffer, which must be
// freed here.
std::string absolutePath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string cacheFileFor(const std::string& absolute)
{
    const std::string folder = historyCacheFolder();
    if (folder.empty() || absolute.empty())
        return {};
    Hash hash;
    hash.add(absolute.data(), absolute.size());
    // 16 hex digits, the 6 characters of the extension and the closing zero take 23 of the 32
    // bytes.
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.khist", static_cast<unsigned long long>(hash.value()));
    return folder + "/" + name;
}

bool readAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file before size bytes counts as failure, so a shortened file is never taken as
        // complete.
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// What the header records of the source as it is now: its identity and a sample of its text.
struct SourceState {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    std::uint64_t inode = 0;
    std::uint64_t sample = 0;
};

// Head and tail are added as two pieces, so both callers must cut them by the same rule, min(size,
// kSampleBytes).
std::uint64_t sampleHash(std::string_view head, std::string_view tail)
{
    Hash hash;
    hash.add(head.data(), head.size());
    hash.add(tail.data(), tail.size());
    return hash.value();
}

// The state of a readable regular file, or nullopt.
std::optional<SourceState> sourceState(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info { };
    std::optional<SourceState> state;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        SourceState s;
        s.size = static_cast<std::uint64_t>(info.st_size);
        s.modified = nanoseconds(info.st_mtim);
        s.changed = nanoseconds(info.st_ctim);
        s.inode = static_cast<std::uint64_t>(info.st_ino);
        // For 5000 bytes the head covers 0..4095 and the tail 904..4999; for 100 bytes both are
        // the whole file. An empty file has two empty samples and still yields a state.
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(s.size, kSampleBytes));
        std::string head(part, '\0');
        std::string tail(part, '\0');
        const auto tailAt = static_cast<off_t>(s.size - part);
        if (::pread(fd, head.data(), part, 0) == static_cast<ssize_t>(part)
            && ::pread(fd, tail.data(), part, tailAt) == static_cast<ssize_t>(part)) {
            s.sample = sampleHash(head, tail);
            state = s;
        }
    }
    ::close(fd);
    return state;
}

} // namespace

std::string historyCacheFolder()
{
    // A relative path is ignored here and for HOME. Without a usable folder the result is empty,
    // which makes cacheFileFor return an empty name and turns caching off.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return std::string(cache) + "/kestrelon";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache/kestrelon";
    return {};
}

std::optional<ParsedHistory> loadCachedHistory(const std::string& path, long long loadCandles)
{
    const std::string absolute = absolutePath(path);
    const std::string file = cacheFileFor(absolute);
    if (file.empty())
        return std::nullopt;
    const std::optional<SourceState> source = sourceState(path);
    if (!source)
        return std::nullopt;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Closes the descriptor on each of the returns that follow.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };

    Header header;
    // The read must come first, since the other tests look at what it filled in. The candle limit
    // leaves room for the zero entry, so fileCandles + 1 still fits an int.
    if (!readAll(fd, &header, sizeof header) || header.magic != kMagic || header.version != kVersion
        || header.pathLength != absolute.size() || header.sourceSize != source->size
        || header.modified != source->modified || header.changed != source->changed || header.inode != source->inode
        || header.sample != source->sample || header.tickerLength > 4096 || header.periodLength > 4096
        || header.candles > static_cast<std::uint64_t>(std::numeric_limits<int>::max() - 1))
        return std::nullopt;
    // The file must be exactly as long as its header says, before anything is allocated for it.
    struct stat info { };
    const std::uint64_t expected = sizeof header + header.pathLength + header.tickerLength + header.periodLength
                                   + header.candles * kRealsPerCandle * sizeof(double) + sizeof(std::uint64_t);
    if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) != expected)
        return std::nullopt;
    Hash hash;
    hash.add(&header, sizeof header);
    std::string storedPath(header.pathLength, '\0');
    ParsedHistory parsed;
    parsed.ticker.assign(header.tickerLength, '\0');
    parsed.periodCode.assign(header.periodLength, '\0');
    for (std::string* text : { &storedPath, &parsed.ticker, &parsed.periodCode }) {
        if (!readAll(fd, text->data(), text->size()))
            return std::nullopt;
        hash.add(text->data(), text->size());
    }
    if (storedPath != absolute)
        return std::nullopt; // another history's file under a colliding name

    // With 10 candles in the file, loadCandles = 3 gives toLoad 3, skipped 7 and first 7, so file
    // indexes 7..9 land in slots 1..3. A value of 20 loads all 10 and sets limitAboveCount; 10
    // loads all without the flag, as does 0 or a negative value.
    const auto fileCandles = static_cast<std::size_t>(header.candles);
    std::size_t toLoad = fileCandles;
    if (loadCandles >= 1 && static_cast<unsigned long long>(loadCandles) <= fileCandles)
        toLoad = static_cast<std::size_t>(loadCandles);
    else if (loadCandles >= 1)
        parsed.limitAboveCount = true;
    parsed.fileCandles = static_cast<int>(fileCandles);
    parsed.skipped = static_cast<int>(fileCandles - toLoad);
    const std::size_t first = fileCandles - toLoad; // index of the first loaded candle in the file
    parsed.candles.resize(toLoad + 1);
    std::vector<double> chunk(kChunkCandles * kRealsPerCandle);
    for (std::size_t at = 0; at < fileCandles; at += kChunkCandles) {
        const std::size_t count = std::min(kChunkCandles, fileCandles - at);
        const std::size_t bytes = count * kRealsPerCandle * sizeof(double);
        // Skipped candles are read too, because the closing hash covers the whole file.
        if (!readAll(fd, chunk.data(), bytes))
            return std::nullopt;
        hash.add(chunk.data(), bytes);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t index = at + k;
            if (index < first)
                continue;
            const double* reals = chunk.data() + k * kRealsPerCandle;
            TCandleRec& candle = parsed.candles[index - first + 1];
            candle.date = reals[0];
            candle.time = reals[1];
            candle.open = reals[2];
            candle.high = reals[3];
            candle.low = reals[4];
            candle.close = reals[5];
            candle.volume = reals[6];
            // The colour is not in the file; storeCachedHistory refuses a series with any other
            // value, so setting -1 restores what was stored.
            candle.candleColor = -1;
        }
    }
    // The hash can be compared only after the last candle, so nothing in parsed may be handed out
    // before this point.
    std::uint64_t stored = 0;
    if (!readAll(fd, &stored, sizeof stored) || stored != hash.value())
        return std::nullopt;
    // Reached only when the file holds no candles, since a limit below 1 loads everything.
    if (toLoad == 0) {
        parsed.ticker.clear();
        parsed.periodCode.clear();
    }
    return parsed;
}

void storeCachedHistory(const std::string& path, std::string_view text, const ParsedHistory& parsed)
{
    // A partly loaded series must not be stored: a later load would take its candles for the full
    // history.
    if (parsed.skipped != 0 || parsed.cnt() != parsed.fileCandles)
        return;
    for (std::size_t i = 1; i < parsed.candles.size(); ++i)
        if (parsed.candles[i].candleColor != -1)
            return; // not a series as the parser gives it
    const std::string absolute = absolutePath(path);
    const std::string file = cacheFileFor(absolute);
    // The state is taken after parsing, so a source that has changed its length in the meantime is
    // noticed here and its old parse is not filed under the new state.
    const std::optional<SourceState> source = sourceState(path);
    if (file.empty() || !source || source->size != text.size())
        return;
    // The text parsed must be the file as it is now.
    const std::size_t part = std::min(text.size(), kSampleBytes);
    if (sampleHash(text.substr(0, part), text.substr(text.size() - part)) != source->sample)
        return;
    const std::string folder = historyCacheFolder();
    // Creates the parent and then the folder, one level each, so anything higher must exist.
    // Results are ignored because an existing folder also makes mkdir fail; a folder that is
    // really absent shows up when the file is written.
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0)
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);

    Header header;
    header.magic = kMagic;
    header.version = kVersion;
    header.pathLength = static_cast<std::uint32_t>(absolute.size());
    header.sourceSize = source->size;
    header.modified = source->modified;
    header.changed = source->changed;
    header.inode = source->inode;
    header.sample = source->sample;
    header.candles = static_cast<std::uint64_t>(parsed.fileCandles);
    header.tickerLength = static_cast<std::uint32_t>(parsed.ticker.size());
    header.periodLength = static_cast<std::uint32_t>(parsed.periodCode.size());

    // Captures the header and texts by reference, so it must run before this function returns.
    const auto produce = [&](const ReplacementFile& out) -> Result<void> {
        Hash hash;
        // Hashing and writing the same piece in one place keeps the closing hash in step with the
        // file's contents.
        const auto put = [&](const void* data, std::size_t size) {
            hash.add(data, size);
            return writeFully(out.fd, std::string_view(static_cast<const char*>(data), size));
        };
        bool ok = put(&header, sizeof header);
        for (const std::string* piece : { &absolute, &parsed.ticker, &parsed.periodCode })
            ok = ok && put(piece->data(), piece->size());
        std::vector<double> chunk;
        chunk.reserve(kChunkCandles * kRealsPerCandle);
        for (std::size_t i = 1; ok && i < parsed.candles.size(); ++i) {
            const TCandleRec& candle = parsed.candles[i];
            chunk.insert(chunk.end(),
                         { candle.date, candle.time, candle.open, candle.high, candle.low, candle.close, candle.volume });
            // Flushes a full buffer and, at the last candle, whatever remains. A candle takes 56
            // bytes, a multiple of 8, so block sizes do not affect the hash and need not match the
            // reader's.
            if (chunk.size() == chunk.capacity() || i + 1 == parsed.candles.size()) {
                ok = put(chunk.data(), chunk.size() * sizeof(double));
                chunk.clear();
            }
        }
        // The total goes out through writeFully rather than put, as the hash covers only the bytes
        // before it.
        const std::uint64_t total = hash.value();
        if (!ok || !writeFully(out.fd, std::string_view(reinterpret_cast<const char*>(&total), sizeof total)))
            return makeError("history.cache", "Не удалось записать кэш истории", file);
        return {};
    };
    // A cache that cannot be written is simply not there next time. The cache is the user's own,
    // like its folder.
    (void)replaceFileAtomically(file, produce, {}, 0600);
}

} // namespace kestrelon::core
