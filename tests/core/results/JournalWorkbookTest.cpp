/*
 * Exports a small statistics journal to an .xlsx file in a temporary folder and checks the bytes
 * on disk, the names left in the folder and the paths handed to the opener. One test covers the
 * normal export, one a write that fails part way, and one a target reached through a symbolic
 * link. The failure is provoked by a process-wide file size limit, which must be lifted again
 * before the results are examined.
 */
#include "core/results/JournalWorkbook.h"

#include "core/common/TextEncoding.h"
#include "core/results/ShellOpen.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <string>
#include <vector>

using namespace kestrelon::core;

namespace {

// Stands in for the desktop's opener: it starts no program, reports success and keeps the paths in
// call order, so a test can tell one opening from none.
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

// Creates an empty folder for the running test and deletes it with its contents at scope end. It
// must be constructed inside a test body, because current_test_info() is null when no test is
// running.
struct Folder {
    // One folder per test and process: ctest runs the tests of this file in parallel.
    Folder()
        : path(std::filesystem::temp_directory_path()
               / ("kestrelon-workbook-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                  + "-" + std::to_string(::getpid())))
    {
        // A killed run leaves its folder behind and process ids are reused, so leftovers go first;
        // they would upset the checks on folder contents.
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
    // Entry names are stored uncompressed in a zip package, so they can be searched for in the raw
    // bytes.
    EXPECT_NE(bytes->find("xl/worksheets/sheet1.xml"), std::string::npos);
    EXPECT_NE(bytes->find("xl/sharedStrings.xml"), std::string::npos);
    ASSERT_EQ(opener.opened, std::vector<std::string> { path });
    // Nothing is left beside the workbook.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), std::filesystem::directory_iterator()), 1);
}

// Files written from here on may hold at most limit bytes; a write beyond fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process; only when it is ignored does the oversized write
        // return an error that the code under test can handle.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops. The hard limit stays as it was, because an unprivileged
        // process could not raise it again in the destructor.
        const rlimit lowered { limit, saved.rlim_max };
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved {};
    void (*previousHandler)(int) = nullptr;
};

// Directory iteration has no defined order, so the names are sorted to compare with a fixed list.
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(JournalWorkbookTest, FailedWriteKeepsPreviousFileLeavesNoTemporaryAndOpensNothing)
{
    Folder folder;
    const auto target = folder.path / "journal.xlsx";
    ASSERT_TRUE(writeFileAtomically(target.string(), "previous"));
    RecordingOpener opener;
    // Declared outside the block so that it outlives the limit.
    Result<void> result;
    {
        // The package cannot be written whole.
        const FileSizeLimit limit(64);
        result = exportJournalToSpreadsheet(journalWithTwoRuns(), "kestrelon", target.string(), opener);
    }
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find(target.string()), std::string::npos);
    EXPECT_EQ(readFileBytes(target.string()).value(), "previous");
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string> { "journal.xlsx" });
    EXPECT_TRUE(opener.opened.empty());
}

TEST(JournalWorkbookTest, ExportThroughASymbolicLinkReplacesTheFileItNames)
{
    Folder folder;
    std::filesystem::create_directories(folder.path / "real");
    const auto target = folder.path / "real" / "journal.xlsx";
    ASSERT_TRUE(writeFileAtomically(target.string(), "previous"));
    // A relative link target is resolved from the link's own folder, so this names
    // real/journal.xlsx beside it.
    std::filesystem::create_symlink("real/journal.xlsx", folder.path / "link.xlsx");
    ASSERT_TRUE(writeJournalWorkbook(journalWithTwoRuns(), "kestrelon", (folder.path / "link.xlsx").string()));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path / "link.xlsx"));
    EXPECT_EQ(readFileBytes(target.string()).value().substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string> { "link.xlsx", "real" }));
    // The folder of the real file is checked too, since a temporary file could have been left
    // there instead of beside the link.
    EXPECT_EQ(namesIn(folder.path / "real"), std::vector<std::string> { "journal.xlsx" });
}

} // namespace
