#pragma once
// Text tests of the per-candle path.
//
// Equality of two short texts without a library call: the caches of the execution step compare a
// text field with the copy they were filled from on every candle (a pair name, a deposit, a
// candle number), and these texts are a few bytes long.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kestrelon::core {

inline bool sameText(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    const auto word8 = [](const char* at) {
        std::uint64_t w;
        std::memcpy(&w, at, 8);
        return w;
    };
    const auto word4 = [](const char* at) {
        std::uint32_t w;
        std::memcpy(&w, at, 4);
        return w;
    };
    if (n >= 8) {
        // Whole words, the last one overlapping the one before it.
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (word8(p + i) != word8(q + i))
                return false;
        return word8(p + n - 8) == word8(q + n - 8);
    }
    if (n >= 4)
        return word4(p) == word4(q) && word4(p + n - 4) == word4(q + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != q[i])
            return false;
    return true;
}

// Whether part occurs in text (text.find(part) != npos). The order states are Cyrillic, and their
// first byte (0xD0) starts nearly every letter of a line, so a search that scans for the first byte
// tries almost every position; this one scans for the second byte, which varies.
inline bool containsText(std::string_view text, std::string_view part)
{
    const std::size_t n = part.size();
    if (n < 2)
        return text.find(part) != std::string_view::npos;
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 1;
    while (pos < size) {
        const void* hit = std::memchr(data + pos, part[1], size - pos);
        if (hit == nullptr)
            return false;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - data) - 1;
        if (at + n <= size && data[at] == part[0] && std::memcmp(data + at + 2, part.data() + 2, n - 2) == 0)
            return true;
        pos = at + 2;
    }
    return false;
}

} // namespace kestrelon::core
