#pragma once
// The main window's keys in section "MainForm" of the program INI file: its position (of its
// frame, title bar included), the four
// toolbars' positions and the two fields StartAccount and LotParam. Missing keys give the
// defaults of a first start: the window at (0, 0), ToolBar2 and ToolBar3 side by side in the first
// row (0, 2 and 339, 2), ToolBar1 below (0, 28), ToolBar4 below that (339, 54), deposit "1000",
// lot "10000".
//
// The toolbars live in the dock area at the top of the window: a stored Top picks the row (equal
// tops share a row, rows in ascending order) and Left the order within it; what is written back
// is each toolbar's place in that area (the first row at Top 2).

#include <QString>

class QMainWindow;

namespace kestrelon::core {
class IniFile;
}

namespace kestrelon::gui {

class WindowLayout {
public:
    static constexpr const char* kSection = "MainForm";

    struct ToolBarPlace {
        const char* name;
        int left;
        int top;
    };
    static constexpr ToolBarPlace kDefaultPlaces[]
        = { { "ToolBar1", 0, 28 }, { "ToolBar2", 0, 2 }, { "ToolBar3", 339, 2 }, { "ToolBar4", 339, 54 } };

    // Left, Top and the toolbar positions.
    static void loadWindow(const core::IniFile& ini, QMainWindow& window);
    static void saveWindow(core::IniFile& ini, const QMainWindow& window);
    // Once the window is framed: its frame goes to the place loadWindow read.
    static void placeFrame(QMainWindow& window);
    static constexpr const char* kFramePlaceProperty = "kestrelonFramePlace";

    struct Fields {
        QString startAccount = QStringLiteral("1000");
        QString lotParam = QStringLiteral("10000");
    };
    static Fields loadFields(const core::IniFile& ini);
    static void saveFields(core::IniFile& ini, const Fields& fields);
};

} // namespace kestrelon::gui
