#pragma once
// The end of the desktop session: SIGTERM (sent at logout, by `kill` or a service manager) closes
// the windows as "Выход" does, so the program writes its INI file and asks its usual questions
// instead of dying with unsaved settings. A second SIGTERM while closing ends the program at once.

class QApplication;

namespace kestrelon::gui {

void closeWindowsOnTerminate(QApplication& app);

} // namespace kestrelon::gui
