/*
 * Runs parameter searches and deal exports in-process and checks the exit status, the printed
 * summary and the files they leave behind. Most search tests write a cut-down crossover system
 * into a temporary folder, optionally edit its text, run the command on a limited number of
 * candles and read the journal, workbook or saved system back. The expected counts follow from the
 * grid and from the order of the search, where Fast changes quicker than Slow. Comparing runs with
 * different --jobs values shows that the number of workers does not affect the result.
 */
#include "CliTestSupport.h"
#include "cli/Cli.h"
#include "core/common/TextEncoding.h"
#include "support/XlsxCells.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kestrelon::cli {
namespace {

using testsupport::cli;
using testsupport::CliRun;

namespace fs = std::filesystem;

const std::string kHistory = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_60.txt";
// The original system in the source tree. Tests that save work on a copy in a temporary folder,
// since --save rewrites the file given by --ts.
const std::string kCrossover = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/fixtures/ma_crossover.pas";

// Declare it before running the command and keep it until the files have been read: its destructor
// deletes everything inside, including backups and workbooks.
class Folder : public testsupport::TempFolder {
public:
    Folder() : TempFolder("optimize") { }
};

// Reads the bytes unchanged, so line ends and encodings can be compared exactly. A file that
// cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The crossover system with a smaller grid: Fast 4..6, Slow 26..30 step 2 (9 combinations).
std::string smallGridSystem(const Folder& folder,
                            const std::string& slowLine = "Slow=20, 1, 26, 30, 2, 26 // Медленная")
{
    std::string text = readFile(kCrossover);
    // Everything from the section header on is dropped, so the fixture's own parameters cannot mix
    // with the small grid appended below.
    text = text.substr(0, text.find("[ForeignParams]"));
    // The cells are the working value, the take-part flag, from, to, step and the test value.
    // Fast=5, 1, 4, 6, 1, 4 thus works with 5, but the search runs 4, 5 and 6, starting from 4.
    text += "[ForeignParams]\nFast=5, 1, 4, 6, 1, 4 // Быстрая\n" + slowLine + "\n";
    const std::string path = folder.file("crossover.pas");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the command opens the file. A second call in the same folder overwrites the first system.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(OptimizeCommand, ParallelAndSequentialJournalsAreByteIdentical)
{
    Folder folder;
    const std::string system = smallGridSystem(folder);
    const std::string sequentialJournal = folder.file("jobs1.tsv");
    const std::string parallelJournal = folder.file("jobs4.tsv");
    // --all-runs keeps every combination in the journal, so the number of rows depends on the grid
    // alone and not on how the deals turned out.
    const CliRun sequential = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "3000", "--jobs", "1",
                                    "--journal", sequentialJournal, "--all-runs" });
    ASSERT_EQ(sequential.status, 0) << sequential.err;
    const CliRun parallel = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "3000", "--jobs", "4",
                                  "--journal", parallelJournal, "--all-runs" });
    ASSERT_EQ(parallel.status, 0) << parallel.err;

    const std::string journal = readFile(sequentialJournal);
    // Four workers may finish in any order, so equal bytes mean that the rows are put back into
    // search order before they are written.
    EXPECT_EQ(readFile(parallelJournal), journal);
    // The journals have different names and the job counts differ, so equal output also means that
    // the summary mentions neither.
    EXPECT_EQ(parallel.out, sequential.out);
    // 9 combinations, all kept: title, empty line, header and 9 rows.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 12);
    // The first and last corners of the grid. The tab after the value ends the cell, so a longer
    // number cannot match.
    EXPECT_NE(journal.find("Fast=4; Slow=26\t"), std::string::npos);
    EXPECT_NE(journal.find("Fast=6; Slow=30\t"), std::string::npos);
    EXPECT_NE(sequential.out.find("Result: завершена\n"), std::string::npos);
    EXPECT_NE(sequential.out.find("Runs: 9\n"), std::string::npos);
    EXPECT_NE(sequential.out.find("Test values: Fast=4; Slow=26\n"), std::string::npos);
    EXPECT_NE(sequential.out.find("Status: ЧП: "), std::string::npos);
    // rfind with position 0 only tries the start of the text, so this checks that the output
    // begins with this line.
    EXPECT_EQ(sequential.out.rfind("Оптимизация внешних параметров ТС... завершена.\n", 0), 0U);
    // The file itself is not changed by the search.
    EXPECT_NE(readFile(system).find("Fast=5, 1, 4, 6, 1, 4 // Быстрая"), std::string::npos);
}

TEST(OptimizeCommand, XlsxHoldsTheJournalAsTheExportTextDoes)
{
    Folder folder;
    const std::string system = smallGridSystem(folder);
    const std::string journalPath = folder.file("journal.tsv");
    const std::string workbookPath = folder.file("journal.xlsx");
    // One run writes both files, so they describe the same results and can be compared cell by
    // cell.
    const CliRun run = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "2000", "--jobs", "2", "--journal",
                             journalPath, "--xlsx", workbookPath, "--all-runs" });
    ASSERT_EQ(run.status, 0) << run.err;
    const auto cells = testing::xlsxCells(workbookPath);
    ASSERT_FALSE(cells.empty());
    // Row 1 the title, row 2 empty, row 3 the header, rows from 4 the journal rows, columns A to O:
    // cell for cell the lines of the export text (each cell followed by a tab).
    std::istringstream lines(readFile(journalPath));
    std::string line;
    int sheetRow = 0;
    int rows = 0;
    while (std::getline(lines, line)) {
        ++sheetRow;
        // The export text may end its lines with a carriage return, which getline leaves in place.
        // It has to go before the title and the empty line are compared.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (sheetRow == 1) {
            EXPECT_EQ(cells.at("A1"), line);
            EXPECT_EQ(line, "Результаты тестирования ТС в системе kestrelon-cli");
            continue;
        }
        if (sheetRow == 2) {
            EXPECT_TRUE(line.empty());
            continue;
        }
        std::istringstream fields(line);
        std::string field;
        for (char column = 'A'; column <= 'O'; ++column) {
            // Because a tab follows each cell, reading succeeds even when the last column, O, is
            // empty. A failure here means that the row has fewer than 15 cells.
            ASSERT_TRUE(std::getline(fields, field, '\t')) << line;
            const std::string name = std::string(1, column) + std::to_string(sheetRow);
            const auto cell = cells.find(name);
            // A cell missing from the workbook counts as empty, so the sheet may leave out blank
            // cells where the text has two tabs in a row.
            EXPECT_EQ(cell == cells.end() ? std::string() : cell->second, field) << name;
        }
        ++rows;
    }
    EXPECT_EQ(rows, 10); // the header and 9 combinations
    EXPECT_EQ(cells.at("A3"), "ПАРАМЕТРЫ");
    EXPECT_EQ(cells.at("O3"), "ФВ");
    // The header is in row 3 and the nine combinations fill rows 4 to 12, so anything in row 13
    // would be a surplus row.
    EXPECT_EQ(cells.count("A13"), 0U);
}

// The workbook opens in LibreOffice Calc (when it is installed): converted headlessly to CSV, its
// lines hold the title, the empty row, the header and the journal rows of the export text.
TEST(OptimizeCommand, XlsxOpensInLibreOffice)
{
    // Skipping leaves the test at once, before the search is run, so machines without the program
    // spend no time on it.
    if (!fs::exists("/usr/bin/soffice"))
        GTEST_SKIP() << "libreoffice-calc is not installed";
    Folder folder;
    const std::string system = smallGridSystem(folder);
    const std::string workbookPath = folder.file("journal.xlsx");
    const CliRun run = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "1500", "--jobs", "2", "--xlsx",
                             workbookPath, "--all-runs" });
    ASSERT_EQ(run.status, 0) << run.err;
    // Tab-separated, UTF-8 (76), with its own profile folder so parallel tests do not share one.
    const std::string command = "/usr/bin/soffice -env:UserInstallation=file://" + folder.file("profile")
                                + " --headless --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76' --outdir "
                                + folder.file("") + " " + workbookPath + " > /dev/null 2>&1";
    // The shell sends the converter's own output to /dev/null, so only its exit status tells
    // whether the conversion worked. The CSV takes the workbook's base name, journal.csv.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::istringstream lines(readFile(folder.file("journal.csv")));
    std::vector<std::string> read;
    for (std::string line; std::getline(lines, line);)
        read.push_back(line);
    ASSERT_EQ(read.size(), 12U); // title, empty row, header, 9 rows
    EXPECT_EQ(read[0].substr(0, read[0].find('\t')), "Результаты тестирования ТС в системе kestrelon-cli");
    // Calc pads each line to the full width of the sheet: 15 columns need 14 tabs, even in the
    // empty row. For the same reason the title is cut at its first tab.
    EXPECT_EQ(read[1], std::string(14, '\t'));
    EXPECT_EQ(read[2].substr(0, read[2].find('\t')), "ПАРАМЕТРЫ");
    EXPECT_EQ(read[3].substr(0, read[3].find('\t')), "Fast=4; Slow=26");
    EXPECT_EQ(std::count(read[3].begin(), read[3].end(), '\t'), 14);
}

TEST(OptimizeCommand, XlsxToAFolderThatDoesNotExistFails)
{
    Folder folder;
    const std::string system = smallGridSystem(folder);
    // The temporary folder exists but its subfolder "missing" does not, so the search can run and
    // only writing the workbook fails.
    const std::string workbookPath = folder.file("missing/journal.xlsx");
    const CliRun run = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "500", "--jobs", "1", "--xlsx",
                             workbookPath, "--all-runs" });
    // Status 1, not 2: the command line is valid and the failure comes from the file system. The
    // message must name the path.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(workbookPath), std::string::npos) << run.err;
}

TEST(OptimizeCommand, JsonReportsRowsBestRowAndFinalTable)
{
    Folder folder;
    const std::string system = smallGridSystem(folder);
    const CliRun run
        = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "2000", "--jobs", "3", "--json", "--all-runs" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"result\":\"завершена\""), std::string::npos) << run.out.substr(0, 300);
    EXPECT_NE(run.out.find("\"runs\":9"), std::string::npos);
    // The first, second and last cells of the Fast line come back as working 5, takesPart true and
    // testValue 4, so the search has not replaced the working value by the test value.
    EXPECT_NE(run.out.find("{\"name\":\"Fast\",\"working\":\"5\",\"takesPart\":true,\"testValue\":\"4\"}"),
              std::string::npos);
}

TEST(OptimizeCommand, CellThatIsNoNumberFailsAndNamesIt)
{
    Folder folder;
    // The text "abc" stands in the fourth cell, the upper bound of Slow. The message must quote it
    // so that the user can find it in the table.
    const std::string system = smallGridSystem(folder, "Slow=20, 1, 26, abc, 2, 26 // Медленная");
    const CliRun run = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "500", "--jobs", "2", "--json" });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("\"abc\""), std::string::npos) << run.err;
    // The exchange is undone: "рабочее" holds the working values again.
    EXPECT_NE(run.out.find("{\"name\":\"Slow\",\"working\":\"20\""), std::string::npos) << run.out;
}

TEST(OptimizeCommand, SaveWritesTheTableBackWithABackup)
{
    Folder folder;
    // Fast starts from its test value 6, so only Fast = 6 runs for each Slow before it wraps to 4.
    const std::string system = smallGridSystem(folder);
    std::string text = readFile(system);
    // 21 is the length of both the old and the new text, so only the last digit changes and the
    // comment after the cells stays.
    text.replace(text.find("Fast=5, 1, 4, 6, 1, 4"), 21, "Fast=5, 1, 4, 6, 1, 6");
    std::ofstream(system, std::ios::binary) << text;
    const CliRun run = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "1000", "--jobs", "2", "--save" });
    ASSERT_EQ(run.status, 0) << run.err;
    // The search starts at Fast 6, Slow 26, so that Slow gives one run. Slow 28 and 30 give three
    // each: 1 + 3 + 3 = 7.
    EXPECT_NE(run.out.find("Runs: 7\n"), std::string::npos) << run.out; // (6,26), then 4..6 for Slow 28 and 30
    const std::string saved = readFile(system);
    // The saved test value is 4 although the file went in with 6, which proves that the table was
    // really written back.
    EXPECT_NE(saved.find("Fast=5, 1, 4, 6, 1, 4 // Быстрая"), std::string::npos) << saved;
    // The backup must hold the edited text from just before the save, with the test value 6.
    EXPECT_EQ(readFile(folder.file("crossover.bak")), text);
    // The script is as it was; the settings are written complete.
    EXPECT_EQ(saved.substr(0, saved.find("[Config]")), text.substr(0, text.find("[Config]")));
    // Settings are looked for in the saved file together with the newlines around them, so their
    // order counts as well as their values.
    EXPECT_NE(saved.find("\nLayersCount=2\nCode_Absent=20\n"), std::string::npos);
    EXPECT_NE(saved.find("\nSlow=20, 1, 26, 30, 2, 26 // Медленная\n"), std::string::npos);
}

TEST(OptimizeCommand, UsageErrors)
{
    EXPECT_EQ(cli({ "optimize", kHistory }).status, 2); // no --ts
    // A system file that does not exist counts as a usage error with status 2, unlike a missing
    // history in the info command, which gives 1.
    EXPECT_EQ(cli({ "optimize", kHistory, "--ts", "/no/such/file.pas" }).status, 2);
    EXPECT_EQ(cli({ "optimize", kHistory, "--ts", kCrossover, "--jobs", "0" }).status, 2);
    EXPECT_EQ(cli({ "optimize", "--ts", kCrossover }).status, 2);
}

TEST(ExportXpressAnalCommand, RunsTheSystemAndWritesItsDeals)
{
    Folder folder;
    const std::string path = folder.file("deals.csv");
    const CliRun run = cli({ "export-xpressanal", kHistory, "--ts", kCrossover, "--last-candle", "3000", "-o", path });
    ASSERT_EQ(run.status, 0) << run.err;
    // The output starts with the path of the written file, followed by the deal count on its own
    // line.
    EXPECT_EQ(run.out.rfind(path + "\nDeals: ", 0), 0U) << run.out;
    const std::string bytes = readFile(path);
    // The export is in Windows-1251, so it is converted before searching for the Cyrillic text,
    // which is UTF-8 in this source.
    const std::string text = core::windows1251ToUtf8(bytes);
    // The name of the system stops after 20 characters, in the middle of a word, and is followed
    // by the pair and period.
    EXPECT_NE(text.find("\nПересечение скользящ,EUR/USD_60,"), std::string::npos);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_GT(lines, 7 + 5); // seven header lines and the deals
    // Each deal takes one line after the seven header lines, so a file of 20 lines must be
    // reported as 13 deals.
    EXPECT_EQ(run.out, path + "\nDeals: " + std::to_string(lines - 7) + "\n");
}

TEST(ExportXpressAnalCommand, HistoryWithoutItsSystemRunsTheTemplate)
{
    Folder folder;
    const std::string ini = folder.file("kestrelon.ini"); // the program folder: no EURUSD_60.pas there
    std::ofstream(ini) << "[Config]\nLayersCount=3\n";
    const std::string path = folder.file("template.csv");
    // Without --ts the system is looked up for the history file, and the folder of the given ini
    // file has none, so the run falls back to the template.
    const CliRun run = cli({ "export-xpressanal", kHistory, "--ini", ini, "--last-candle", "200", "-o", path });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, path + "\nDeals: 0\n"); // the template trades nothing
    // The header still carries the template's placeholder name, which shows which system ran
    // although there are no deals.
    EXPECT_NE(core::windows1251ToUtf8(readFile(path)).find(";%S=Имя новой ТС"), std::string::npos);
}

TEST(ExportXpressAnalCommand, UnwritableFileIsReported)
{
    const CliRun run = cli({ "export-xpressanal", kHistory, "--ts", kCrossover, "--last-candle", "300", "-o",
                             "/no/such/folder/deals.csv" });
    // The history and the system are both valid, so the status is 1 for a failed write and not 2
    // for wrong usage.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/no/such/folder/deals.csv"), std::string::npos) << run.err;
}

TEST(OptimizeCommand, SaveKeepsAHandWrittenLineWithoutBlanks)
{
    Folder folder;
    const std::string system = smallGridSystem(folder);
    std::string text = readFile(system);
    // Without blanks the line is shorter, but it holds the same six cells, so the search must
    // still find all nine combinations.
    text.replace(text.find("Fast=5, 1, 4, 6, 1, 4"), 21, "Fast=5,1,4,6,1,4");
    std::ofstream(system, std::ios::binary) << text;
    const CliRun run = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "300", "--jobs", "2", "--save" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Runs: 9\n"), std::string::npos) << run.out;
    // Saving rewrites the line with a blank after each comma, and the comment behind the cells
    // must survive that.
    EXPECT_NE(readFile(system).find("\nFast=5, 1, 4, 6, 1, 4 // Быстрая\n"), std::string::npos) << readFile(system);
}

TEST(OptimizeCommand, AStepThatDoesNotAdvanceIsRefusedAndNothingIsSaved)
{
    Folder folder;
    // A step of -2 leads away from the upper bound 30. A step of 1e-300 is positive but far below
    // the precision of a double, so 26 + 1e-300 is still 26 and the search would stay there
    // forever.
    for (const char* slow :
         { "Slow=20, 1, 26, 30, -2, 26 // Медленная", "Slow=20, 1, 26, 30, 1e-300, 26 // Медленная" }) {
        const std::string system = smallGridSystem(folder, slow);
        const std::string before = readFile(system);
        const CliRun run = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "300", "--jobs", "3", "--save" });
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("не является допустимым шагом (параметр Slow, \"шаг\")"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("Runs: 0\n"), std::string::npos);
        // Although --save was given, a refused search must leave the system byte for byte as it
        // was and create no backup.
        EXPECT_EQ(readFile(system), before);
        EXPECT_FALSE(fs::exists(folder.file("crossover.bak")));
    }
}

TEST(OptimizeCommand, AFailingRunKeepsTheCompletedCombinations)
{
    Folder folder;
    const std::string system = smallGridSystem(folder);
    std::string text = readFile(system);
    // The statement goes in front of the last "end." before the settings, which puts it inside the
    // main block of the script. It divides by zero for Fast 6 with Slow 28 and for no other
    // combination.
    text.insert(text.rfind("end.", text.find("[Config]")), "  if (Fast = 6) and (Slow = 28) then SetLot:= 1 div 0;\n");
    std::ofstream(system, std::ios::binary) << text;
    const std::string journal = folder.file("journal.tsv");
    for (const char* jobs : { "1", "4" }) {
        const CliRun run = cli({ "optimize", kHistory, "--ts", system, "--last-candle", "300", "--jobs", jobs,
                                 "--journal", journal, "--all-runs" });
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Ошибка при выполнении скрипта ТС: "), std::string::npos) << run.err;
        // With four workers, later combinations may be finished before the failing one is reached.
        // They must not be counted, so the total is 5 for either number of jobs.
        EXPECT_NE(run.out.find("Runs: 5\n"), std::string::npos) << run.out; // 3 for Slow 26, 2 for 28
        EXPECT_NE(run.out.find("Result: прервана\n"), std::string::npos);
        const std::string rows = readFile(journal);
        // The journal is written despite the failure. It holds the combination just before the
        // failing one, but no row for the failing one itself.
        EXPECT_NE(rows.find("Fast=5; Slow=28\t"), std::string::npos) << rows;
        EXPECT_EQ(rows.find("Fast=6; Slow=28\t"), std::string::npos);
    }
}

// A system that carries state from candle to candle (globals, arrays, a routine's local, Random):
// each worker restores the state right after compiling before each combination, so the journal
// does not depend on how the combinations fall to the workers.
TEST(OptimizeCommand, StateCarryingSystemGivesTheSameJournalForAnyNumberOfJobs)
{
    Folder folder;
    const std::string system = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/fixtures/state_carry.pas";
    const std::string daily = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_D.txt";
    std::string first;
    for (const char* jobs : { "1", "2", "3" }) {
        const CliRun run = cli({ "optimize", daily, "--ts", system, "--jobs", jobs, "--all-runs" });
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("Runs: 3\n"), std::string::npos) << run.out;
        if (first.empty())
            first = run.out;
        // The first pass sets the reference and matches itself; the passes with two and three jobs
        // must then print exactly the same text.
        EXPECT_EQ(run.out, first) << "--jobs " << jobs;
    }
}

} // namespace
} // namespace kestrelon::cli
