/*
 * Covers two areas: conversion between UTF-8 and Windows-1251, and replacing a file as a whole.
 * The conversion tests use the system's iconv as an independent reference and check that decoding
 * reports which encoding it found, so that text can be written back the same way. The replacement
 * tests run in a folder of their own, with the real files in a subfolder and symbolic links beside
 * it. After writing they check the content, that the links are still links, and often the folder
 * listing, where a leftover temporary file would show up.
 */
#include "core/common/TextEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <unistd.h>
#include <vector>

using namespace kestrelon::core;

namespace {

std::string iconvTo1251(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    // Two bytes per input byte plus four is more than enough, since a Windows-1251 character takes
    // one byte and its UTF-8 form at least one.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // iconv lowers outLeft by what it writes, so the difference is the length of the converted
    // text.
    out.resize(out.size() - outLeft);
    return out;
}

TEST(TextEncodingTest, Windows1251TableMatchesSystemConverter)
{
    // Every byte except the unassigned 0x98 decodes and encodes back as the system converter does.
    std::string all;
    for (int b = 0x20; b < 0x100; ++b) {
        if (b != 0x98 && b != 0x7F)
            all += static_cast<char>(b);
    }
    const std::string utf8 = windows1251ToUtf8(all);
    // Both directions are compared separately: iconv checks the decoding table, and the next line
    // checks that our encoder reverses it.
    EXPECT_EQ(iconvTo1251(utf8), all);
    EXPECT_EQ(utf8ToWindows1251(utf8), all);
}

TEST(TextEncodingTest, DetectsEncodings)
{
    EXPECT_EQ(decodeText("plain ascii").encoding, TextEncoding::Utf8);
    EXPECT_EQ(decodeText("Открытие").encoding, TextEncoding::Utf8);
    const DecodedText bom = decodeText("\xEF\xBB\xBFТС");
    EXPECT_EQ(bom.encoding, TextEncoding::Utf8WithBom);
    // The byte order mark is removed from the text and survives just as the encoding value.
    EXPECT_EQ(bom.text, "ТС");
    // CE would open a two-byte UTF-8 sequence, but F2 is not a continuation byte, so the text is
    // taken as Windows-1251.
    const DecodedText legacy = decodeText("\xCE\xF2\xEA\xF0\xFB\xF2\xE8\xE5");
    EXPECT_EQ(legacy.encoding, TextEncoding::Windows1251);
    EXPECT_EQ(legacy.text, "Открытие");
    EXPECT_EQ(encodeText(legacy.text, legacy.encoding), "\xCE\xF2\xEA\xF0\xFB\xF2\xE8\xE5");
}

TEST(TextEncodingTest, RejectsOverlongAndSurrogates)
{
    // Three ways to be invalid: a slash spelled in two bytes instead of one, the surrogate U+D800,
    // and a three-byte sequence cut after two.
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80"));
    // The four-byte character has no Windows-1251 code and becomes one question mark, not one per
    // byte.
    EXPECT_EQ(utf8ToWindows1251("a\xF0\x9F\x98\x80"), "a?");
}

} // namespace

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to make comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
}

class AtomicWriteTest : public ::testing::Test {
protected:
    AtomicWriteTest() : folder(fs::temp_directory_path() / ("kestrelon-atomic-" + std::to_string(::getpid())))
    {
        // The folder name depends on the process id alone, so it repeats between tests of one run
        // and may remain from an aborted one; clearing it first gives each test an empty start.
        fs::remove_all(folder);
        fs::create_directories(folder / "real");
    }
    ~AtomicWriteTest() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(AtomicWriteTest, FollowsSymbolicLinksAndKeepsTheLinkAndTheMode)
{
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the next line uses the file.
    std::ofstream(folder / "real" / "journal.tsv") << "old";
    fs::permissions(folder / "real" / "journal.tsv",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A relative target is resolved from the folder holding the link, not from the working
    // directory.
    fs::create_symlink("real/journal.tsv", folder / "link.tsv");
    fs::create_symlink(folder / "link.tsv", folder / "chain.tsv"); // a link to a link
    ASSERT_TRUE(writeFileAtomically((folder / "chain.tsv").string(), "new").ok());
    EXPECT_TRUE(fs::is_symlink(folder / "link.tsv"));
    EXPECT_TRUE(fs::is_symlink(folder / "chain.tsv"));
    EXPECT_EQ(readAll(folder / "real" / "journal.tsv"), "new");
    // Replacing the content must not reset the permissions to those of a newly created file.
    EXPECT_EQ(fs::status(folder / "real" / "journal.tsv").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(namesIn(folder / "real"), std::vector<std::string> { "journal.tsv" });
    // A dangling link creates the file it names.
    fs::create_symlink("real/new.tsv", folder / "dangling.tsv");
    ASSERT_TRUE(writeFileAtomically((folder / "dangling.tsv").string(), "made").ok());
    EXPECT_EQ(readAll(folder / "real" / "new.tsv"), "made");
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.tsv"));
}

TEST_F(AtomicWriteTest, ProducedContentReplacesTheLinkedFileByDescriptorOrByName)
{
    const fs::path file = folder / "real" / "book.xlsx";
    std::ofstream(file) << "old";
    fs::create_symlink("real/book.xlsx", folder / "book.xlsx");
    const auto byDescriptor = [](const ReplacementFile& out) -> Result<void> {
        // EXPECT is needed here because ASSERT returns without a value, which a function returning
        // Result<void> does not allow.
        EXPECT_TRUE(writeFully(out.fd, "streamed"));
        return {};
    };
    // A library that opens the file by name and truncates it.
    const auto byName = [](const ReplacementFile& out) -> Result<void> {
        // Opening by name bypasses out.fd, so the new content must be picked up whichever of the
        // two routes the producer took.
        std::ofstream(out.name, std::ios::binary | std::ios::trunc) << "by name";
        return {};
    };
    ASSERT_TRUE(replaceFileAtomically((folder / "book.xlsx").string(), byDescriptor).ok());
    EXPECT_EQ(readAll(file), "streamed");
    ASSERT_TRUE(replaceFileAtomically((folder / "book.xlsx").string(), byName).ok());
    EXPECT_EQ(readAll(file), "by name");
    EXPECT_TRUE(fs::is_symlink(folder / "book.xlsx"));
    EXPECT_EQ(namesIn(folder / "real"), std::vector<std::string> { "book.xlsx" });
}

TEST_F(AtomicWriteTest, AFailedProduceKeepsTheOldFileAndLeavesNoTemporary)
{
    const fs::path file = folder / "real" / "book.xlsx";
    std::ofstream(file) << "kept";
    const auto failing = [](const ReplacementFile& out) -> Result<void> {
        // Half-finished output is written before the error, so the test shows that content already
        // produced is discarded too.
        std::ofstream(out.name, std::ios::binary | std::ios::trunc) << "half";
        return makeError("test.produce", "the producer failed");
    };
    const auto failed = replaceFileAtomically(file.string(), failing);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, "test.produce"); // the producer's own error
    EXPECT_EQ(readAll(file), "kept");
    EXPECT_EQ(namesIn(folder / "real"), std::vector<std::string> { "book.xlsx" });
}

TEST_F(AtomicWriteTest, ACancelledOrFailedWriteLeavesNoTemporaryFile)
{
    const fs::path file = folder / "real" / "a.ini";
    std::ofstream(file) << "kept";
    // The callback can veto the write: its error cancels the replacement, and the text "never"
    // must not reach the file.
    const auto refused = writeFileAtomically(file.string(), "never", [](const std::string&) -> Result<void> {
        return makeError("test.refused", "refused");
    });
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(readAll(file), "kept");
    EXPECT_EQ(namesIn(folder / "real"), std::vector<std::string> { "a.ini" });
    const auto missing = writeFileAtomically((folder / "nowhere" / "b.ini").string(), "x");
    ASSERT_FALSE(missing.ok());
    // The parent folder is not created on demand, and the message must name the path the caller
    // asked for.
    EXPECT_NE(missing.error().message.find("nowhere/b.ini"), std::string::npos);
}

} // namespace
