#pragma once
// The main window's actions: one table with every action's id, caption, hint, key, check item and
// button text, and the layout of the menu and the four toolbars. Actions creates one QAction per
// row, owned by the main window, so that every window shares the same action objects: a menu item,
// a toolbar button and a chart window's button all trigger and disable together.
//
// Handlers are attached by whoever owns the behaviour (the shell, the chart, the journal, the
// editor) with onTriggered or onToggled; an action nobody handles does nothing. Enabling is never
// set by a handler: apply() sets every action's enabled (and acVertAutoCorrect's checked) flag in
// one block from the core's UpdateActions result.
//
// The keys are application-wide (they work while a chart window is active), so F4 stops a loop
// from any window of the program; Escape belongs to the dialogs and menus.

#include <QAction>
#include <QObject>
#include <QString>

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace kestrelon::core {
struct ActionStates;
}

namespace kestrelon::gui {

struct ActionEntry {
    const char* id;      // acOpenHistory ...
    const char* caption; // menu text
    const char* hint;    // tool tip and status tip; nullptr = the caption, "" = none
    const char* key;     // "F5" ...; "" = none
    bool checkable;
    bool enabledAtStart;
    const char* buttonText; // toolbar button text; nullptr = the caption
};

// A menu or a toolbar: its items in order; "-" is a separator. Toolbar items that are no action
// (Image1, the fields of ToolBar1 and ToolBar4) are named by their control name.
struct BarEntry {
    const char* name;    // menu title, or the toolbar's object name (ToolBar1 ... ToolBar4)
    const char* caption; // toolbar caption; for menus the title again
    const char* hint;    // toolbar hint; nullptr = the caption
    std::vector<const char*> items;
};

class Actions final : public QObject {
    Q_OBJECT
public:
    // Creates every action of the table as a child of owner (the main window).
    explicit Actions(QWidget* owner);

    static std::span<const ActionEntry> table();
    static const std::vector<BarEntry>& menus();
    static const std::vector<BarEntry>& toolBars();
    static const ActionEntry* entry(std::string_view id);
    // The caption and hint of a row, translated.
    static QString caption(const ActionEntry& entry);
    static QString hint(const ActionEntry& entry);

    // The action with this id; the id must be one of the table (a wrong id is a programming error).
    QAction* action(std::string_view id) const;
    QAction* find(std::string_view id) const; // nullptr for an unknown id
    std::vector<QAction*> all() const;

    // Attach a handler; context ends the connection when it is destroyed.
    template <typename Functor>
    void onTriggered(std::string_view id, const QObject* context, Functor&& functor);
    template <typename Functor>
    void onToggled(std::string_view id, const QObject* context, Functor&& functor);

    // UpdateActions applied: every enabled flag and acVertAutoCorrect's check mark in one block.
    // Actions that are always enabled (acDebugMonitor, acStatisticLog, acConfig, acIDLoader,
    // acExit, acAbout, help) are left as they are.
    void apply(const core::ActionStates& states);

private:
    std::map<std::string, QAction*, std::less<>> m_actions;
};

template <typename Functor>
void Actions::onTriggered(std::string_view id, const QObject* context, Functor&& functor)
{
    QObject::connect(action(id), &QAction::triggered, context, std::forward<Functor>(functor));
}

template <typename Functor>
void Actions::onToggled(std::string_view id, const QObject* context, Functor&& functor)
{
    QObject::connect(action(id), &QAction::toggled, context, std::forward<Functor>(functor));
}

} // namespace kestrelon::gui
