/*
 * Decides where the program's files live and prepares the user's folders on first start. The
 * system is queried first (executable path, permissions, environment), and the resulting plain
 * record is passed to a decision function that touches no files, so the rule can be exercised with
 * made-up inputs. prepareUserFolders then acts on the decided paths.
 */
#include "core/settings/ProgramPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace kestrelon::core {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramName = "kestrelon";

// An XDG base folder: the variable when it holds an absolute path, else $HOME + fallback.
std::string xdgFolder(const std::string& variable, const std::string& home, const char* fallback)
{
    // A relative value is ignored. With home "/home/u" and fallback ".config", both an empty
    // variable and "conf" give "/home/u/.config".
    if (!variable.empty() && variable.front() == '/')
        return variable;
    return (fs::path(home) / fallback).string();
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeFolder()
{
    std::string home = environmentValue("HOME");
    if (!home.empty())
        return home;
    // The user database is asked only when HOME is unset or empty. The entry belongs to the C
    // library, so its folder is copied into the returned string.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

} // namespace

ProgramPaths decideProgramPaths(const ProgramPlace& place)
{
    const fs::path executable(place.executable);
    ProgramPaths paths;
    paths.executableFolder = executable.parent_path().string();
    // Installed data beside the executable wins over write permission: an administrator who may
    // write to the bin folder still gets the installed layout.
    if (place.folderWritable && !place.besideInstalledData) {
        paths.layout = ProgramLayout::OwnFolder;
        paths.programFolder = paths.executableFolder;
        // stem drops the last extension, so an executable named "tool.bin" uses "tool.ini" in the
        // same folder.
        paths.iniFile = (executable.parent_path() / executable.stem()).string() + ".ini";
        paths.scriptsPath = (executable.parent_path() / "Scripts").string();
        paths.dataFolder = paths.executableFolder;
        return paths;
    }
    paths.layout = ProgramLayout::Installed;
    const fs::path userData = fs::path(xdgFolder(place.xdgDataHome, place.home, ".local/share")) / kProgramName;
    const fs::path config = fs::path(xdgFolder(place.xdgConfigHome, place.home, ".config")) / kProgramName;
    paths.programFolder = userData.string();
    paths.iniFile = (config / "kestrelon.ini").string();
    paths.scriptsPath = (userData / "Scripts").string();
    // A read-only copy of a program folder keeps its data (and its Scripts) beside the executable.
    const fs::path data = place.besideInstalledData ? executable.parent_path().parent_path() / "share" / kProgramName
                                                    : executable.parent_path();
    // For /usr/bin/kestrelon beside installed data this is /usr/share/kestrelon; for a read-only
    // copy in /media/k it is /media/k itself.
    paths.dataFolder = data.string();
    paths.defaultScripts = (data / "Scripts").string();
    return paths;
}

ProgramPlace programPlaceOf(const std::string& executable)
{
    ProgramPlace place;
    std::error_code ec;
    fs::path path = fs::absolute(executable, ec);
    if (ec)
        path = executable;
    place.executable = path.string();
    const fs::path folder = path.parent_path();
    place.folderWritable = access(folder.c_str(), W_OK) == 0;
    // A failed directory query counts as "not installed", since the error code form returns false
    // instead of throwing.
    place.besideInstalledData
        = folder.filename() == "bin" && fs::is_directory(folder.parent_path() / "share" / kProgramName, ec);
    place.home = homeFolder();
    place.xdgConfigHome = environmentValue("XDG_CONFIG_HOME");
    place.xdgDataHome = environmentValue("XDG_DATA_HOME");
    return place;
}

ProgramPaths currentProgramPaths(const std::string& fallbackExecutable)
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // An unreadable or empty link falls back to the caller's path, which programPlaceOf makes
    // absolute.
    return decideProgramPaths(programPlaceOf(ec || self.empty() ? fallbackExecutable : self.string()));
}

Result<void> prepareUserFolders(const ProgramPaths& paths)
{
    if (paths.layout != ProgramLayout::Installed)
        return {};
    std::error_code ec;
    const fs::path iniFolder = fs::path(paths.iniFile).parent_path();
    fs::create_directories(iniFolder, ec);
    // The error code is tested rather than the return value, because create_directories also
    // returns false when the folder already exists.
    if (ec)
        return makeError("paths.config-folder", "Не удалось создать папку " + iniFolder.string() + ": " + ec.message());
    const fs::path scripts(paths.scriptsPath);
    // Even an empty existing folder ends the work here, so seeding happens only when this call
    // creates the folder.
    if (fs::exists(scripts, ec))
        return {};
    fs::create_directories(scripts, ec);
    if (ec)
        return makeError("paths.scripts-folder", "Не удалось создать папку " + scripts.string() + ": " + ec.message());
    if (paths.defaultScripts.empty() || !fs::is_directory(paths.defaultScripts, ec))
        return {};
    for (const fs::directory_entry& entry : fs::directory_iterator(paths.defaultScripts, ec)) {
        // Only regular files directly in the folder are copied; subfolders are skipped.
        if (!entry.is_regular_file(ec))
            continue;
        fs::copy_file(entry.path(), scripts / entry.path().filename(), fs::copy_options::skip_existing, ec);
        if (ec)
            return makeError("paths.seed-script", "Не удалось скопировать " + entry.path().string() + " в "
                                                      + scripts.string() + ": " + ec.message());
    }
    return {};
}

} // namespace kestrelon::core
