#pragma once
// Text files of the program: read as UTF-8 when the bytes are valid UTF-8 (an initial byte-order
// mark is dropped and remembered), otherwise as Windows-1251, the encoding of files written by the
// program on Windows. Inside the program all text is UTF-8; a file is written back in the encoding
// it was read in, and new files are UTF-8.

#include "core/common/Result.h"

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

// Writes through a temporary file in the same folder and renames it over the target, so a failed
// write leaves the previous file untouched. The error message names the file and the system's reason.
Result<void> writeFileAtomically(const std::string& path, std::string_view bytes);
Result<void> writeTextFile(const std::string& path, std::string_view utf8, TextEncoding encoding);

} // namespace kestrelon::core
