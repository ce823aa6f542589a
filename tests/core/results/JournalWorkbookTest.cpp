#include "core/results/JournalWorkbook.h"

#include "core/common/TextEncoding.h"
#include "core/results/ShellOpen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace kestrelon::core;

namespace {

class RecordingOpener final : public ShellOpener {
public:
    bool open(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }
    std::vector<std::string> opened;
};

StatisticsJournal journalWithTwoRuns()
{
    StatisticsJournal journal;
    journal.addRow({ "Period=14; Level=2", "EUR/USD", "1 час", "05.01.2009 00:00:00", "30.01.2009 23:00:00", "1000",
                     "10000", "12", "4", "320", "320", "32", "110", "1.9", "2.91" });
    journal.addRow({ "Period=20; Level=2", "EUR/USD", "1 час", "05.01.2009 00:00:00", "30.01.2009 23:00:00", "1000",
                     "10000", "9", "1", "120", "120", "12", "90", "1.3", "1.33" });
    return journal;
}

struct Folder {
    // One folder per test and process: ctest runs the tests of this file in parallel.
    Folder()
        : path(std::filesystem::temp_directory_path()
               / ("kestrelon-workbook-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                  + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

TEST(JournalWorkbookTest, WritesAnXlsxPackageAndOpensIt)
{
    Folder folder;
    const std::string path = (folder.path / "journal.xlsx").string();
    RecordingOpener opener;
    ASSERT_TRUE(exportJournalToSpreadsheet(journalWithTwoRuns(), "kestrelon", path, opener));
    const auto bytes = readFileBytes(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 4), std::string("PK\x03\x04", 4)); // a zip package
    EXPECT_NE(bytes->find("xl/worksheets/sheet1.xml"), std::string::npos);
    EXPECT_NE(bytes->find("xl/sharedStrings.xml"), std::string::npos);
    ASSERT_EQ(opener.opened, std::vector<std::string> { path });
    // Nothing is left beside the workbook.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), std::filesystem::directory_iterator()), 1);
}

TEST(JournalWorkbookTest, FailedWriteKeepsPreviousFileAndOpensNothing)
{
    Folder folder;
    const auto target = folder.path / "journal.xlsx";
    ASSERT_TRUE(writeFileAtomically(target.string(), "previous"));
    // The temporary workbook cannot be created where a folder of its name stands.
    std::filesystem::create_directories(target.string() + ".kestrelon-tmp");
    RecordingOpener opener;
    const auto result = exportJournalToSpreadsheet(journalWithTwoRuns(), "kestrelon", target.string(), opener);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find(target.string()), std::string::npos);
    EXPECT_EQ(readFileBytes(target.string()).value(), "previous");
    EXPECT_TRUE(opener.opened.empty());
}

} // namespace
