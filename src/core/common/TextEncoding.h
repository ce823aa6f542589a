#pragma once
// Text files of the program: read as UTF-8 when the bytes are valid UTF-8 (an initial byte-order
// mark is dropped and remembered), otherwise as Windows-1251, the encoding of files written by the
// program on Windows. Inside the program all text is UTF-8; a file is written back in the encoding
// it was read in, and new files are UTF-8.

#include "core/common/Result.h"

#include <functional>
#include <string>
#include <string_view>

namespace kestrelon::core {

enum class TextEncoding { Utf8, Utf8WithBom, Windows1251 };

struct DecodedText {
    std::string text; // UTF-8
    TextEncoding encoding = TextEncoding::Utf8;
};

bool isValidUtf8(std::string_view bytes);
DecodedText decodeText(std::string_view bytes);
// Characters that Windows-1251 cannot hold are written as "?".
std::string encodeText(std::string_view utf8, TextEncoding encoding);

std::string windows1251ToUtf8(std::string_view bytes);
std::string utf8ToWindows1251(std::string_view utf8);

Result<std::string> readFileBytes(const std::string& path);
Result<DecodedText> readTextFile(const std::string& path);

// Where the new content of a file being replaced is produced: fd is open for writing at the start
// of the new file; name opens that same file again, for a library that writes to a file name (it
// may truncate it). The writer owns fd: the producer leaves it open.
struct ReplacementFile {
    int fd = -1;
    std::string name;
};
using ProduceFile = std::function<Result<void>(const ReplacementFile& file)>;
using BeforeReplace = std::function<Result<void>(const std::string& target)>;

// Replaces the content of path with what produce writes, never leaving it half written:
//  - a symbolic link is followed to the file it names (the link stays a link), and that file is
//    replaced in its own folder;
//  - the content goes into an unnamed temporary file (O_TMPFILE) in that folder, synced, then
//    given a name only for the instant of the rename over the target, so a failure, a signal or
//    kill -9 leaves no temporary file behind (file systems without O_TMPFILE get a named one,
//    removed on every failure);
//  - an error from produce cancels the save: the old file stays and is returned as it is;
//  - the new file keeps the mode of the one it replaces (a new file: newFileMode under the umask);
//  - beforeReplace(target), when given, runs after the content is safe and before the rename; an
//    error from it cancels the save;
//  - the folder is synced after the rename;
//  - a name that a writer killed in the instant between naming and renaming left is removed by
//    the next write of the file (removeKilledWritersLeftovers).
// The writer's own errors name the file and the system's reason.
Result<void> replaceFileAtomically(const std::string& path, const ProduceFile& produce,
                                   const BeforeReplace& beforeReplace = {}, unsigned newFileMode = 0666);
// replaceFileAtomically with bytes known in advance.
Result<void> writeFileAtomically(const std::string& path, std::string_view bytes, const BeforeReplace& beforeReplace = {});
// Writes all of bytes to fd (a short write or EINTR is continued); false with errno on failure.
bool writeFully(int fd, std::string_view bytes);
// A save that keeps the previous file as backup (a name in the target's folder): the new bytes
// go into an unnamed file, are given the backup's name, and then the two names change places
// (renameat2 RENAME_EXCHANGE), so the folder never holds any other name and a kill at any moment
// leaves the target whole, with its old or its new bytes. Concurrent savers of one file take
// turns (flock on the file being replaced). False, with nothing saved, when there is no file to
// replace or the file system cannot do this (no unnamed files, hard links or exchange): the
// caller then saves another way. The error message names the file and the system's reason.
Result<bool> replaceFileKeepingBackup(const std::string& path, std::string_view bytes, const std::string& backup);
// Removes the names <target><infix><pid>-<n> that writers killed while saving target left in its
// folder (only those whose process no longer runs).
void removeKilledWritersLeftovers(const std::string& target, std::string_view infix);
// The file a path names once its symbolic links are followed (the path itself when it is none; a
// dangling link gives the file it would create).
std::string followLinks(const std::string& path);
// Syncs the folder that holds path, so a rename in it survives a crash.
void syncFolderOf(const std::string& path);
Result<void> writeTextFile(const std::string& path, std::string_view utf8, TextEncoding encoding);

} // namespace kestrelon::core
