#pragma once
// The one QApplication of the GUI test executable (offscreen), made on first use. It is never
// destroyed: destroying it among the static destructors at exit, after windows were shown, crashes
// in the platform plugin's input devices.

#include <QApplication>

namespace kestrelon::testing {

inline QApplication& guiApplication()
{
    static int argc = 1;
    static char name[] = "kestrelon";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace kestrelon::testing
