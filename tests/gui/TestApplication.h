#pragma once
// The one QApplication of the GUI tests (offscreen), created on first use.

#include <QApplication>

namespace kestrelon::gui::test {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "kestrelon-test";
    static char* argv[] = { name, nullptr };
    // Never destroyed: windows a test leaves for the event loop to delete must not outlive it.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace kestrelon::gui::test
