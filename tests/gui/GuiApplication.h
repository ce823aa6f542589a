#pragma once
// The one QApplication of the GUI test executable (offscreen), made on first use.

#include <QApplication>

namespace kestrelon::testing {

inline QApplication& guiApplication()
{
    static int argc = 1;
    static char name[] = "kestrelon";
    static char* argv[] = { name, nullptr };
    static QApplication app(argc, argv);
    return app;
}

} // namespace kestrelon::testing
