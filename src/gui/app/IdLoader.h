#pragma once
// acIDLoader: starts the broker's history downloader, the program "WinRos" in the IDLoader
// folder. The folder is the program INI key "Path" of section "IDLoader" (on Windows it was a
// registry value of the downloader's installation); when that start fails, the subfolder
// "IDLoader" of the program's folder is tried. A second failure is ignored.
//
// The program is started detached, with its folder as working folder and no arguments, through
// fork and exec (no shell), so no character of the folder is interpreted.

#include <QString>

#include <functional>

namespace kestrelon::core {
class IniFile;
}

namespace kestrelon::gui {

class IdLoader {
public:
    static constexpr const char* kProgram = "WinRos";
    // program, working folder -> started
    using Starter = std::function<bool(const QString& program, const QString& folder)>;

    // True when one of the two starts succeeded.
    static bool start(const core::IniFile& ini, const QString& programFolder, const Starter& starter = {});
    static bool startDetached(const QString& program, const QString& folder);
};

} // namespace kestrelon::gui
