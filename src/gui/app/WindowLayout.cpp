/*
 * Restores and stores the main window's place, its toolbar rows and two text fields in the INI
 * file. loadWindow looks the toolbars up by name, so they must already be children of the window.
 * It leaves the wanted frame place in a window property, from which placeFrame repeats the move.
 * Saving turns the toolbars' pixel positions back into the Left and Top values that loading sorts
 * by.
 */
#include "gui/app/WindowLayout.h"

#include "core/common/IniFile.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrelon::gui {

namespace {

constexpr int kFirstRowTop = 2;

int clampedInteger(const core::IniFile& ini, const std::string& key, int fallback)
{
    // Clamped as 64 bits before the cast, so a stored 5000000000 becomes 100000 and not a wrapped
    // int.
    return static_cast<int>(
        std::clamp<std::int64_t>(ini.readInteger(WindowLayout::kSection, key, fallback), -100000, 100000));
}

} // namespace

void WindowLayout::loadWindow(const core::IniFile& ini, QMainWindow& window)
{
    // Left and Top place the window's frame, so that at (0, 0) its title bar is on the screen. Until
    // the window manager has framed the window its frame is unknown: the place is set again then.
    const QPoint framePlace(clampedInteger(ini, "Left", 0), clampedInteger(ini, "Top", 0));
    window.move(framePlace);
    window.setProperty(kFramePlaceProperty, framePlace);
    struct Placed {
        QToolBar* bar;
        int left;
        int top;
    };
    std::vector<Placed> bars;
    for (const ToolBarPlace& place : kDefaultPlaces) {
        auto* bar = window.findChild<QToolBar*>(QString::fromLatin1(place.name));
        if (bar == nullptr)
            continue;
        const std::string name(place.name);
        bars.push_back(
            { bar, clampedInteger(ini, name + "_Left", place.left), clampedInteger(ini, name + "_Top", place.top) });
    }
    // The defaults sort to ToolBar2, ToolBar3, ToolBar1, ToolBar4, with row breaks before the last
    // two. Toolbars with equal Left and Top keep the order of kDefaultPlaces.
    std::stable_sort(bars.begin(), bars.end(),
                     [](const Placed& a, const Placed& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    for (const Placed& placed : bars)
        window.removeToolBar(placed.bar);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (i > 0 && bars[i].top != bars[i - 1].top)
            window.addToolBarBreak(Qt::TopToolBarArea);
        window.addToolBar(Qt::TopToolBarArea, bars[i].bar);
        // removeToolBar hid the bar, and adding it again does not show it.
        bars[i].bar->show();
    }
}

void WindowLayout::placeFrame(QMainWindow& window)
{
    const QVariant place = window.property(kFramePlaceProperty);
    // Without the property, that is before loadWindow has run, the window stays where it is.
    if (place.isValid() && window.frameGeometry().topLeft() != place.toPoint())
        window.move(place.toPoint());
}

void WindowLayout::saveWindow(core::IniFile& ini, const QMainWindow& window)
{
    const QRect frame = window.frameGeometry();
    ini.writeInteger(kSection, "Left", frame.x());
    ini.writeInteger(kSection, "Top", frame.y());
    const int areaTop
        = window.menuBar() != nullptr && window.menuBar()->isVisible() ? window.menuBar()->geometry().bottom() + 1 : 0;
    for (const ToolBarPlace& place : kDefaultPlaces) {
        const auto* bar = window.findChild<QToolBar*>(QString::fromLatin1(place.name));
        if (bar == nullptr)
            continue;
        const std::string name(place.name);
        ini.writeInteger(kSection, name + "_Left", bar->geometry().x());
        // Counted from below the menu bar, so its height does not reach the file: with its bottom
        // at 23, areaTop is 24 and a first-row bar at y 24 is stored as 24 - 24 + 2 = 2.
        ini.writeInteger(kSection, name + "_Top", bar->geometry().y() - areaTop + kFirstRowTop);
    }
}

WindowLayout::Fields WindowLayout::loadFields(const core::IniFile& ini)
{
    Fields fields;
    // The field's initial value is passed as the fallback, so the defaults are kept in Fields
    // alone.
    fields.startAccount
        = QString::fromStdString(ini.readString(kSection, "StartAccount", fields.startAccount.toStdString()));
    fields.lotParam = QString::fromStdString(ini.readString(kSection, "LotParam", fields.lotParam.toStdString()));
    return fields;
}

void WindowLayout::saveFields(core::IniFile& ini, const Fields& fields)
{
    ini.writeString(kSection, "StartAccount", fields.startAccount.toStdString());
    ini.writeString(kSection, "LotParam", fields.lotParam.toStdString());
}

} // namespace kestrelon::gui
