/*
 * Checks IniFile in memory, from fromText through edits to toText, and on disk, through load,
 * change and save. The in-memory tests of writing compare the whole output text, so a line that
 * moves, vanishes or changes its ending fails them. The disk tests share a fixture that creates a
 * folder before the test body and removes it afterwards. They read the result back with a plain
 * stream or a second IniFile, so they see what was stored and not what the first object remembers.
 */
#include "core/common/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace kestrelon::core;

namespace {

TEST(IniFileTest, ReadsCaseInsensitiveWithDefaults)
{
    IniFile ini = IniFile::fromText("[Config]\nStartAccount = 10000\nMarga=abc\nFlag=1\n[Другой]\nКлюч=Значение\n");
    EXPECT_EQ(ini.readString("config", "STARTACCOUNT", "x"), "10000");
    EXPECT_EQ(ini.readInteger("Config", "Marga", 100), 100); // not a number: default
    EXPECT_EQ(ini.readInteger("Config", "Missing", 7), 7);
    EXPECT_TRUE(ini.readBool("Config", "Flag", false));
    EXPECT_EQ(ini.readString("другой", "КЛЮЧ", ""), "Значение");
    EXPECT_FALSE(ini.sectionExists("Nope"));
    EXPECT_TRUE(ini.sectionExists("CONFIG"));
}

TEST(IniFileTest, WritesInPlaceAppendsKeysAndSections)
{
    IniFile ini = IniFile::fromText("[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    ini.writeString("a", "X", "10"); // replaced in place, keeps its position
    ini.writeString("A", "w", "4");  // appended after the last entry of A, before the blank line
    ini.writeString("C", "v", "5");  // new section at the end
    // A replaced entry takes the key spelling of the write, so x=1 becomes X=10, while section A
    // keeps its header although it was addressed as "a".
    EXPECT_EQ(ini.toText(), "[A]\nX=10\ny=2\nw=4\n\n[B]\nz=3\n[C]\nv=5\n");
    EXPECT_EQ(ini.keys("a"), (std::vector<std::string> { "X", "y", "w" }));
}

TEST(IniFileTest, KeepsPreambleWhenSectionsChange)
{
    const std::string script = "var x: integer;\nbegin\n  x := 1; // a=b is not a key here\nend.\n";
    IniFile ini = IniFile::fromText(script + "[Config]\nSyntaxType=PascalScript\n");
    ini.writeString("Config", "StartAccount", "5000");
    // No such section exists yet, so the erase must change nothing; the next write then creates it
    // at the end.
    ini.eraseSection("ForeignParams");
    ini.writeString("ForeignParams", "Period", "10");
    EXPECT_EQ(ini.toText(), script + "[Config]\nSyntaxType=PascalScript\nStartAccount=5000\n[ForeignParams]\nPeriod=10\n");
    // The four script lines before the first header are the preamble. The line "x := 1; // a=b
    // ..." contains equals signs but must not become an entry of any section.
    EXPECT_EQ(ini.preamble().size(), 4u);
    EXPECT_FALSE(ini.valueExists("Config", "x"));
}

TEST(IniFileTest, EraseSectionAndDeleteKey)
{
    IniFile ini = IniFile::fromText("[CH_0]\nLeft=1\n[CH_5]\nLeft=2\n[MainForm]\nTop=3\n");
    ini.eraseSection("ch_0");
    ini.deleteKey("MainForm", "top");
    // Erasing a section takes its header and entries together, whereas deleting the last key of
    // MainForm leaves the empty header in place.
    EXPECT_EQ(ini.toText(), "[CH_5]\nLeft=2\n[MainForm]\n");
    EXPECT_EQ(ini.sections(), (std::vector<std::string> { "CH_5", "MainForm" }));
}

TEST(IniFileTest, KeepsCrLfAndMissingFinalNewline)
{
    IniFile ini = IniFile::fromText("[A]\r\nx=1");
    ini.writeString("A", "y", "2");
    // The appended line takes over the CRLF ending found in the text, and "x=1" gets the ending it
    // lacked, otherwise both entries would run together.
    EXPECT_EQ(ini.toText(), "[A]\r\nx=1\r\ny=2\r\n");
}

class IniFileOnDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id separates test programs running at the same time, and the fixture's
        // address separates fixtures alive within one process.
        m_dir = std::filesystem::temp_directory_path()
                / ("kestrelon-ini-" + std::to_string(::getpid()) + "-"
                   + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

TEST_F(IniFileOnDiskTest, Windows1251FileIsWrittenBackIn1251)
{
    const auto path = (m_dir / "legacy.pas").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "// \xD2\xCE\xD0\xC3\xCE\xC2\xC0\xDF\n[Config]\nName=\xD2\xD1\n"; // "ТОРГОВАЯ", "ТС"
    }
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    // The bytes D2 CE cannot be UTF-8, since D2 opens a two-byte sequence and CE is no
    // continuation byte.
    EXPECT_EQ(ini.encoding(), TextEncoding::Windows1251);
    EXPECT_EQ(ini.readString("Config", "Name", ""), "ТС");
    ini.writeString("Config", "Other", "Да");
    ASSERT_TRUE(ini.save());
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "// \xD2\xCE\xD0\xC3\xCE\xC2\xC0\xDF\n[Config]\nName=\xD2\xD1\nOther=\xC4\xE0\n");
}

TEST_F(IniFileOnDiskTest, MissingFileIsEmptyAndNewFileIsUtf8)
{
    const auto path = (m_dir / "new.ini").string();
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_TRUE(ini.sections().empty());
    ini.writeString("Config", "ScriptsPath", "Скрипты");
    ASSERT_TRUE(ini.save());
    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.encoding(), TextEncoding::Utf8);
    EXPECT_EQ(again.readString("Config", "ScriptsPath", ""), "Скрипты");
}

TEST_F(IniFileOnDiskTest, FailedSaveKeepsPreviousFile)
{
    const auto dir = m_dir / "locked";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "a.ini").string();
    {
        std::ofstream out(path);
        out << "[A]\nx=1\n";
    }
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    ini.writeString("A", "x", "2");
    // The new path points into a folder that does not exist, so save fails there; the file loaded
    // earlier must still hold x=1.
    ini.setPath((dir / "missing-folder" / "a.ini").string());
    auto result = ini.save();
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("missing-folder"), std::string::npos);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[A]\nx=1\n");
}

} // namespace
