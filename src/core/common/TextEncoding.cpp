/*
 * Converts text between UTF-8 and Windows-1251, reads files whole, and replaces files so that the
 * target name holds either the old or the new content. Reading tries the raw bytes as UTF-8 before
 * falling back to Windows-1251; writing encodes first, then hands the bytes to the atomic
 * replacement. Both ways of saving resolve symbolic links, fill and sync a temporary file in the
 * target's folder, change the names and then sync that folder. One renames over the target; the
 * other swaps target and backup under a lock.
 */
#include "core/common/TextEncoding.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelon::core {

namespace {

// Unicode code points of the Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF map to U+0410..U+044F.
constexpr char16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The two range tests must come before the table lookup, because only 0x80..0xBF gives an index
// within 0..63. Bytes from 0xC0 up are one continuous run: 0xC6 gives 0x0410 + 6 = U+0416.
char32_t codePointOf1251(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return 0x0410 + (byte - 0xC0);
    return kUpperHalf[byte - 0x80];
}

// The size of the code point picks the length, and each continuation byte carries six bits. U+0416
// takes the two-byte branch: 0xC0 | 0x10 = 0xD0, then 0x80 | 0x16 = 0x96. Surrogates and values
// above 0x10FFFF are not checked here, so the caller must pass a valid code point.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when it is not valid UTF-8.
std::size_t decodeUtf8At(std::string_view text, std::size_t i, char32_t& cp)
{
    // This byte is read before any length check, so i must be below text.size().
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    // The high bits of the lead byte give the length, its low bits start the code point, and min
    // is the smallest value that needs that length. For 0xD0 0x96, cp starts as 0x10 and the loop
    // makes it (0x10 << 6) | 0x16 = U+0416.
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; testing it here also keeps the loop
    // below inside the view.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The bit patterns alone would admit overlong forms (0xC0 0x80 decodes to 0, below min 0x80),
    // surrogates and values past the end of Unicode. cp has already been changed when 0 is
    // returned here, so callers must test the length before using it.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

Error fileError(const std::string& code, const std::string& what, const std::string& path, int errorNumber)
{
    return makeError(code, what + " \"" + path + "\": " + std::strerror(errorNumber), path);
}

} // namespace

// Empty input is valid, since the loop never runs; decodeText therefore reports an empty file as
// UTF-8.
bool isValidUtf8(std::string_view bytes)
{
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        // Fast path over plain ASCII.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = decodeUtf8At(bytes, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string windows1251ToUtf8(std::string_view bytes)
{
    std::string out;
    // Two bytes per input byte is an estimate: Cyrillic letters take two, but table characters
    // from U+0800 up take three, and then the string grows by itself.
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
        appendUtf8(out, codePointOf1251(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToWindows1251(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    char32_t cp = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = decodeUtf8At(utf8, i, cp);
        // An undecodable byte costs one "?" and a step of a single byte, so a valid sequence right
        // after it is still recognised.
        if (n == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += n;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        // The reverse of the run in codePointOf1251: U+0416 gives 0xC0 + 6 = 0xC6. The other
        // non-ASCII characters are searched for in the table, where the index plus 0x80 is the
        // byte.
        if (cp >= 0x0410 && cp <= 0x044F) {
            out += static_cast<char>(0xC0 + (cp - 0x0410));
            continue;
        }
        // Stays "?" when the search finds no entry, so one unsupported character becomes one byte
        // whatever its UTF-8 length.
        char found = '?';
        for (int k = 0; k < 64; ++k) {
            if (kUpperHalf[k] == cp) {
                found = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += found;
    }
    return out;
}

DecodedText decodeText(std::string_view bytes)
{
    // The mark has to be tested before plain UTF-8, because it is valid UTF-8 itself and would
    // otherwise stay at the front of the text. If the bytes after it are invalid, both tests fail
    // and the whole input, mark included, is decoded as Windows-1251.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF" && isValidUtf8(bytes.substr(3)))
        return DecodedText { std::string(bytes.substr(3)), TextEncoding::Utf8WithBom };
    if (isValidUtf8(bytes))
        return DecodedText { std::string(bytes), TextEncoding::Utf8 };
    return DecodedText { windows1251ToUtf8(bytes), TextEncoding::Windows1251 };
}

std::string encodeText(std::string_view utf8, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return std::string(utf8);
    case TextEncoding::Utf8WithBom: return "\xEF\xBB\xBF" + std::string(utf8);
    case TextEncoding::Windows1251: return utf8ToWindows1251(utf8);
    }
    // Reached only by a value outside the enumerators; the text then goes out as UTF-8 without a
    // mark.
    return std::string(utf8);
}

Result<std::string> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fileError("file.open", "Не удалось открыть файл", path, errno);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Tests the input stream and not buffer: inserting an empty file sets the fail bit of buffer,
    // yet it is a successful read of an empty string.
    if (in.bad())
        return fileError("file.read", "Ошибка чтения файла", path, errno);
    return buffer.str();
}

Result<DecodedText> readTextFile(const std::string& path)
{
    auto bytes = readFileBytes(path);
    if (!bytes)
        return bytes.error();
    return decodeText(*bytes);
}

bool writeFully(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            // Interrupted before anything was transferred, so the same range is tried again;
            // written has not moved.
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::string followLinks(const std::string& path)
{
    std::string current = path;
    // The limit ends a cycle of links; after 40 steps the path reached so far is returned.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info { };
        // A name that does not exist also ends the walk, which is how a dangling link yields the
        // file it would create.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        // Some file systems report size 0 for a link, hence the 4096 fallback. readlink adds no
        // terminator, so the string is cut to the returned length afterwards.
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            return current;
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the folder of the link, not from the working directory:
        // /data/a pointing to real/b becomes /data/real/b.
        if (!target.empty() && target.front() != '/') {
            const auto slash = current.find_last_of('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    return current;
}

void syncFolderOf(const std::string& path)
{
    // Works as best effort: a folder that cannot be opened is skipped and nothing is reported, as
    // the rename has already taken place.
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The mode of the file target names, or newFileMode under the umask when there is none.
mode_t modeFor(const std::string& target, mode_t newFileMode = 0666)
{
    struct stat existing { };
    if (::stat(target.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    // The umask can only be read by setting it, so it is put back at once. With umask 022, a
    // newFileMode of 0666 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return newFileMode & ~mask;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An open descriptor of the file path names, locked (flock) against other savers of it; -1 with
// errno when there is none. A saver that got the lock of a file already replaced tries again.
int lockCurrentFile(const std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                // close may overwrite errno, which the caller is promised.
                const int saved = errno;
                ::close(fd);
                errno = saved;
                return -1;
            }
        }
        struct stat locked { };
        struct stat current { };
        // While this saver waited, another may have swapped the file, leaving the lock on what is
        // now the backup. Only when the descriptor and the path still give the same device and
        // inode does the lock cover the current file.
        if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &current) == 0 && sameFile(locked, current))
            return fd;
        ::close(fd);
    }
    errno = EBUSY;
    return -1;
}

} // namespace

void removeKilledWritersLeftovers(const std::string& target, std::string_view infix)
{
    const std::string folder = folderOf(target);
    const auto slash = target.find_last_of('/');
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + std::string(infix);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        // <prefix><pid>-<number>: only the names of writers that no longer run.
        const std::string_view rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        // Requires digits before the first dash and nothing but digits and dashes after the
        // prefix, so a user's file that merely starts like a temporary is kept.
        if (dash == 0 || dash == std::string_view::npos || rest.find_first_not_of("0123456789-") != std::string_view::npos)
            continue;
        const long pid = std::strtol(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
        // Signal 0 only probes the process. The name is removed solely on ESRCH; a denied probe
        // means the process exists. Names of this process are skipped too, as another thread may
        // be saving under one.
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        ::unlink((folder + "/" + std::string(name)).c_str());
    }
    ::closedir(dir);
}

Result<bool> replaceFileKeepingBackup(const std::string& path, std::string_view bytes, const std::string& backup)
{
    const std::string target = followLinks(path);
    const auto failed
        = [&](int errorNumber) { return fileError("file.write", "Не удалось записать файл", path, errorNumber); };
    const int lock = lockCurrentFile(target);
    // Failing to get the lock is reported as false, not as an error, so the caller can save
    // another way.
    if (lock < 0)
        return false;
    const mode_t mode = modeFor(target);
    int fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    const auto finish = [&] {
        if (fd >= 0)
            ::close(fd);
        ::close(lock);
    };
    if (fd < 0) {
        finish();
        return false;
    }
    // The umask may have trimmed the mode at open, so it is set again. The sync must precede the
    // naming, or a crash could leave the target's name on incomplete data.
    if (!writeFully(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int saved = errno;
        finish();
        return failed(saved);
    }
    // The new bytes take the backup's name, then the two names change places.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    bool linked = false;
    // linkat does not overwrite, so the old backup is removed first. EEXIST means the name was
    // created again in between and is worth another try; other errors end the loop.
    for (int attempt = 0; attempt < 3 && !linked; ++attempt) {
        ::unlink(backup.c_str());
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, backup.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!linked && errno != EEXIST)
            break;
    }
    if (!linked) {
        finish();
        return false;
    }
    // After the exchange the target names the new bytes and the backup name holds the previous
    // file, with no moment when the target is absent.
    if (::renameat2(AT_FDCWD, backup.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        const int saved = errno;
        ::unlink(backup.c_str());
        finish();
        // These codes say that the kernel or file system has no exchange, so the answer is false;
        // anything else is a real failure.
        if (saved == EINVAL || saved == ENOSYS || saved == EOPNOTSUPP)
            return false;
        return failed(saved);
    }
    syncFolderOf(target);
    finish();
    return true;
}

Result<void> replaceFileAtomically(const std::string& path, const ProduceFile& produce,
                                   const BeforeReplace& beforeReplace, unsigned newFileMode)
{
    const std::string target = followLinks(path);
    const auto failed
        = [&](int errorNumber) { return fileError("file.write", "Не удалось записать файл", path, errorNumber); };
    const mode_t mode = modeFor(target, static_cast<mode_t>(newFileMode));
    removeKilledWritersLeftovers(target, ".tmp");
    // The unnamed temporary; its name exists only from the link below to the rename.
    static std::atomic<unsigned> counter { 0 };
    // The process id separates processes and the counter separates saves within one, including
    // saves on several threads.
    const std::string temporary
        = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    int fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return failed(errno);
    // Common exit for failures before the rename completes. The unlink does no harm when the
    // temporary has not been named yet, and fd is -1 once it has been closed.
    const auto cancel = [&](Error error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    };
    const auto discard = [&](int errorNumber) { return cancel(failed(errorNumber)); };
    // An unnamed file is opened again by name through its descriptor.
    const std::string name = unnamed ? "/proc/self/fd/" + std::to_string(fd) : temporary;
    if (Result<void> produced = produce(ReplacementFile { fd, name }); !produced)
        return cancel(produced.error());
    // Syncing fd also covers data that the producer wrote through a second descriptor opened by
    // name, since both refer to one file.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return discard(errno);
    if (beforeReplace) {
        if (Result<void> ready = beforeReplace(target); !ready)
            return cancel(ready.error());
    }
    if (unnamed && ::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return discard(errno);
    const int closed = ::close(fd);
    // Cleared before the result is tested, so that cancel does not close the same number twice.
    fd = -1;
    if (closed != 0)
        return discard(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return discard(errno);
    syncFolderOf(target);
    return {};
}

Result<void> writeFileAtomically(const std::string& path, std::string_view bytes, const BeforeReplace& beforeReplace)
{
    const auto write = [&](const ReplacementFile& file) -> Result<void> {
        if (!writeFully(file.fd, bytes))
            return fileError("file.write", "Не удалось записать файл", path, errno);
        return {};
    };
    return replaceFileAtomically(path, write, beforeReplace);
}

Result<void> writeTextFile(const std::string& path, std::string_view utf8, TextEncoding encoding)
{
    return writeFileAtomically(path, encodeText(utf8, encoding));
}

} // namespace kestrelon::core
