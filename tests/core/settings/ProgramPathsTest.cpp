/*
 * Checks where the program keeps its INI file, scripts and data, and what it creates at the first
 * start. The table tests hand made-up places to decideProgramPaths and compare the resulting
 * paths. The fixture tests build a real folder tree, let programPlaceOf examine it, and pass the
 * decided paths on to prepareUserFolders. That order counts, since the layout decided in the
 * middle step determines whether any user folder is created.
 */
#include "core/settings/ProgramPaths.h"
#include "core/settings/ProgramSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace kestrelon::core;
namespace fs = std::filesystem;

namespace {

// A place lists the executable, whether its folder can be written, whether installed data lies
// beside it, the home folder and the two XDG folders. The remaining members are the expected
// results, where an empty defaultScripts means there are no scripts to copy from.
struct PathsCase {
    const char* name;
    ProgramPlace place;
    ProgramLayout layout;
    const char* iniFile;
    const char* scriptsPath;
    const char* programFolder;
    const char* dataFolder;
    const char* defaultScripts;
};

// OwnFolder needs both a writable folder and no installed data beside it; failing either one gives
// Installed. The data folder depends on the second flag alone: /usr/bin leads to
// /usr/share/kestrelon, while the read-only /media/cd stays its own data folder. In its own folder
// the program's INI name comes from replacing the part after the last dot, so kestrelon-3.2 gives
// kestrelon-3.ini.
const PathsCase kPathsCases[] = {
    // A build folder: everything beside the executable, as a program in its own folder.
    { "build_folder",
      { "/home/ann/src/kestrelon/build/src/gui/kestrelon", true, false, "/home/ann", "", "" },
      ProgramLayout::OwnFolder,
      "/home/ann/src/kestrelon/build/src/gui/kestrelon.ini",
      "/home/ann/src/kestrelon/build/src/gui/Scripts",
      "/home/ann/src/kestrelon/build/src/gui",
      "/home/ann/src/kestrelon/build/src/gui",
      "" },
    // The INI file takes the executable's name, whatever it is called.
    { "renamed_executable",
      { "/opt/trader/kestrelon-3.2", true, false, "/home/ann", "", "" },
      ProgramLayout::OwnFolder,
      "/opt/trader/kestrelon-3.ini",
      "/opt/trader/Scripts",
      "/opt/trader",
      "/opt/trader",
      "" },
    // XDG variables do not move a program that lives in its own folder.
    { "own_folder_ignores_xdg",
      { "/home/ann/kestrelon/kestrelon", true, false, "/home/ann", "/x/config", "/x/data" },
      ProgramLayout::OwnFolder,
      "/home/ann/kestrelon/kestrelon.ini",
      "/home/ann/kestrelon/Scripts",
      "/home/ann/kestrelon",
      "/home/ann/kestrelon",
      "" },
    // Installed by the package: /usr/bin is not the user's to write.
    { "usr_bin",
      { "/usr/bin/kestrelon", false, true, "/home/ann", "", "" },
      ProgramLayout::Installed,
      "/home/ann/.config/kestrelon/kestrelon.ini",
      "/home/ann/.local/share/kestrelon/Scripts",
      "/home/ann/.local/share/kestrelon",
      "/usr/share/kestrelon",
      "/usr/share/kestrelon/Scripts" },
    // Installed under a prefix the user owns (cmake --install --prefix ~/opt): still installed.
    { "writable_prefix",
      { "/home/ann/opt/bin/kestrelon", true, true, "/home/ann", "", "" },
      ProgramLayout::Installed,
      "/home/ann/.config/kestrelon/kestrelon.ini",
      "/home/ann/.local/share/kestrelon/Scripts",
      "/home/ann/.local/share/kestrelon",
      "/home/ann/opt/share/kestrelon",
      "/home/ann/opt/share/kestrelon/Scripts" },
    // A read-only copy of a program folder (on a CD): the user's files move, its data stays beside it.
    { "read_only_folder",
      { "/media/cd/kestrelon", false, false, "/home/ann", "", "" },
      ProgramLayout::Installed,
      "/home/ann/.config/kestrelon/kestrelon.ini",
      "/home/ann/.local/share/kestrelon/Scripts",
      "/home/ann/.local/share/kestrelon",
      "/media/cd",
      "/media/cd/Scripts" },
    { "xdg_variables",
      { "/usr/bin/kestrelon", false, true, "/home/ann", "/cfg", "/dat" },
      ProgramLayout::Installed,
      "/cfg/kestrelon/kestrelon.ini",
      "/dat/kestrelon/Scripts",
      "/dat/kestrelon",
      "/usr/share/kestrelon",
      "/usr/share/kestrelon/Scripts" },
    // A relative XDG value is invalid and ignored, as the base-directory rules say.
    { "relative_xdg_ignored",
      { "/usr/bin/kestrelon", false, true, "/home/ann", "cfg", "dat" },
      ProgramLayout::Installed,
      "/home/ann/.config/kestrelon/kestrelon.ini",
      "/home/ann/.local/share/kestrelon/Scripts",
      "/home/ann/.local/share/kestrelon",
      "/usr/share/kestrelon",
      "/usr/share/kestrelon/Scripts" },
};

class ProgramPathsTest : public ::testing::TestWithParam<PathsCase> { };

TEST_P(ProgramPathsTest, DecidesWhereFilesLive)
{
    const PathsCase& row = GetParam();
    const ProgramPaths paths = decideProgramPaths(row.place);
    EXPECT_EQ(paths.layout, row.layout);
    EXPECT_EQ(paths.iniFile, row.iniFile);
    EXPECT_EQ(paths.scriptsPath, row.scriptsPath);
    EXPECT_EQ(paths.programFolder, row.programFolder);
    EXPECT_EQ(paths.dataFolder, row.dataFolder);
    EXPECT_EQ(paths.defaultScripts, row.defaultScripts);
    // The setting's own default, made from the program folder, is the same scripts folder.
    EXPECT_EQ(ProgramSettings::defaults({ paths.programFolder }).scriptsPath, row.scriptsPath);
}

INSTANTIATE_TEST_SUITE_P(Places, ProgramPathsTest, ::testing::ValuesIn(kPathsCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// A temporary folder with an installed-looking tree: <root>/prefix/{bin,share/kestrelon/Scripts}.
class InstalledTreeTest : public ::testing::Test {
protected:
    // Builds the smallest tree that counts as installed: an executable in bin and a data folder
    // under share, with two scripts to copy. The home folder is left out on purpose, so its later
    // presence shows that the code under test created it.
    void SetUp() override
    {
        // The process id and test name keep test programs running at the same time out of each
        // other's folders.
        m_root = fs::temp_directory_path()
                 / ("kestrelon-paths-" + std::to_string(::getpid()) + "-"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a tree left by an interrupted run is removed
        // first.
        fs::remove_all(m_root);
        fs::create_directories(prefix() / "bin");
        fs::create_directories(prefix() / "share/kestrelon/Scripts");
        // An empty file is enough, because the executable is only located and never started.
        write(prefix() / "bin/kestrelon", "");
        write(prefix() / "share/kestrelon/Scripts/GBPUSD.pas", "begin end.");
        write(prefix() / "share/kestrelon/Scripts/Template.pas", "// Имя новой ТС");
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path prefix() const { return m_root / "prefix"; }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next step reads it. An existing file is replaced, and the parent folder must already
    // exist.
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // A file that cannot be opened reads as an empty string, so comparing with a non-empty text
    // also proves that the file exists.
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The executable's surroundings are examined for real, but home is redirected below m_root and
    // both XDG values are cleared. Without that the results would depend on the environment of
    // whoever runs the tests, and prepareUserFolders could write into a real home folder. The
    // layout is not fixed here: once share is removed, the same call yields OwnFolder.
    ProgramPaths installedPaths() const
    {
        ProgramPlace place = programPlaceOf((prefix() / "bin/kestrelon").string());
        place.home = (m_root / "home").string();
        place.xdgConfigHome.clear();
        place.xdgDataHome.clear();
        return decideProgramPaths(place);
    }

    // TearDown deletes everything below this folder, so whatever a test creates has to stay inside
    // it.
    fs::path m_root;
};

TEST_F(InstalledTreeTest, BinBesideShareIsInstalled)
{
    const ProgramPlace place = programPlaceOf((prefix() / "bin/kestrelon").string());
    EXPECT_TRUE(place.besideInstalledData);
    // The executable stays where it is and only share goes, so the changed answer can come from
    // nothing but the data folder.
    fs::remove_all(prefix() / "share");
    EXPECT_FALSE(programPlaceOf((prefix() / "bin/kestrelon").string()).besideInstalledData);
}

TEST_F(InstalledTreeTest, FirstStartSeedsScriptsOnce)
{
    const ProgramPaths paths = installedPaths();
    // The checks below hold only for the installed layout, so the test ends here if another one
    // was decided.
    ASSERT_EQ(paths.layout, ProgramLayout::Installed);
    ASSERT_TRUE(prepareUserFolders(paths));
    EXPECT_TRUE(fs::is_directory(m_root / "home/.config/kestrelon"));
    const fs::path scripts = m_root / "home/.local/share/kestrelon/Scripts";
    EXPECT_EQ(read(scripts / "GBPUSD.pas"), "begin end.");
    EXPECT_EQ(read(scripts / "Template.pas"), "// Имя новой ТС");

    // The user's edits and deletions survive the next start.
    write(scripts / "GBPUSD.pas", "edited");
    // The folder still exists after this deletion. Copying each script that is missing would bring
    // Template.pas back at the second call, so seeding must not work file by file.
    fs::remove(scripts / "Template.pas");
    ASSERT_TRUE(prepareUserFolders(paths));
    EXPECT_EQ(read(scripts / "GBPUSD.pas"), "edited");
    EXPECT_FALSE(fs::exists(scripts / "Template.pas"));
    // Nothing is written beside the executable.
    EXPECT_EQ(std::distance(fs::directory_iterator(prefix() / "bin"), fs::directory_iterator()), 1);
}

TEST_F(InstalledTreeTest, OwnFolderIsLeftAlone)
{
    // Without share the writable bin folder counts as the program's own folder, which turns the
    // same helper's result into OwnFolder.
    fs::remove_all(prefix() / "share");
    const ProgramPaths paths = installedPaths();
    ASSERT_EQ(paths.layout, ProgramLayout::OwnFolder);
    ASSERT_TRUE(prepareUserFolders(paths));
    // SetUp never makes home, so its absence shows that no user folder was created. The next check
    // shows that no Scripts folder was made beside the executable either.
    EXPECT_FALSE(fs::exists(m_root / "home"));
    EXPECT_FALSE(fs::exists(prefix() / "bin/Scripts"));
}

TEST_F(InstalledTreeTest, UnwritableConfigFolderIsReported)
{
    // Permission bits do not hold root back, so the expected failure would not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    fs::create_directories(m_root / "home");
    // Without write permission on home, the .config folder below it cannot be created.
    fs::permissions(m_root / "home", fs::perms::owner_read | fs::perms::owner_exec);
    const Result<void> prepared = prepareUserFolders(installedPaths());
    // Write access is given back before the assertions, because a failed ASSERT leaves the test at
    // once and would skip this line.
    fs::permissions(m_root / "home", fs::perms::owner_all);
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error().code, "paths.config-folder");
}

} // namespace
