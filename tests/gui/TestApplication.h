#pragma once
// The one QApplication of the GUI tests, under the name some tests use (see GuiApplication.h).

#include "GuiApplication.h"

namespace kestrelon::gui::test {

inline QApplication& application()
{
    return kestrelon::testing::guiApplication();
}

} // namespace kestrelon::gui::test
