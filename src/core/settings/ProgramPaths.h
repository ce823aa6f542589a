#pragma once
// Where the program keeps its files, decided once at start.
//
// A program in its own folder (a build folder, an unpacked copy) keeps everything beside its
// executable: the INI file is the executable's folder + its name + ".ini", the scripts folder is
// that folder + "Scripts", and the read-only data (user guide, script-interface text) lies beside
// the executable too.
//
// An installed program (its executable in a "bin" folder next to "share/kestrelon", or in a folder
// it may not write to) keeps the user's files in the freedesktop folders: the INI file is
// $XDG_CONFIG_HOME/kestrelon/kestrelon.ini (default ~/.config), the scripts folder and the place of
// trading systems of histories without one are under $XDG_DATA_HOME/kestrelon (default
// ~/.local/share), and the read-only data is <prefix>/share/kestrelon (for a read-only copy of a
// program folder: the executable's folder). On first start the scripts folder is seeded with the
// default scripts from the data folder's "Scripts".
//
// decideProgramPaths is the rule on plain inputs; programPathsOf gathers them from the system.

#include "core/common/Result.h"

#include <string>

namespace kestrelon::core {

enum class ProgramLayout { OwnFolder, Installed };

// What the decision looks at.
struct ProgramPlace {
    std::string executable;           // absolute path of the running executable
    bool folderWritable = true;       // the executable's folder may be written by this user
    bool besideInstalledData = false; // the folder is "bin" and ../share/kestrelon exists
    std::string home;                 // $HOME (or the user database's home folder)
    std::string xdgConfigHome;        // $XDG_CONFIG_HOME, empty when unset
    std::string xdgDataHome;          // $XDG_DATA_HOME, empty when unset
};

struct ProgramPaths {
    ProgramLayout layout = ProgramLayout::OwnFolder;
    std::string executableFolder;
    // Where a history's trading system is looked for and created when ScriptsPath gives no
    // folder (SettingsEnvironment::programFolder, Workbench::programFolder).
    std::string programFolder;
    std::string iniFile;        // the program INI file
    std::string scriptsPath;    // the default of the setting ScriptsPath
    std::string dataFolder;     // read-only program data: user guide, script-interface text
    std::string defaultScripts; // the scripts an installed program seeds ScriptsPath with; empty otherwise
};

ProgramPaths decideProgramPaths(const ProgramPlace& place);

// The place of the executable at `executable` (normally "/proc/self/exe" resolved) with this
// process's environment and file permissions.
ProgramPlace programPlaceOf(const std::string& executable);
// The running program: /proc/self/exe, or `fallbackExecutable` (argv[0]) when it cannot be read.
ProgramPaths currentProgramPaths(const std::string& fallbackExecutable = {});

// First start of an installed program: when the scripts folder does not exist yet, creates it (and
// its parents) and copies the default scripts into it. Does nothing for a program in its own
// folder, nor when the folder exists (so scripts the user deleted stay deleted). Also creates the
// INI file's folder so that saving the settings succeeds.
Result<void> prepareUserFolders(const ProgramPaths& paths);

} // namespace kestrelon::core
