/*
 * Checks the main window's action table against the keys, captions, menus and tool bars expected
 * of it, and the list of lot sizes offered to the user. Two tests build the QAction objects, which
 * needs the shared application and an owner window; the menu and tool bar tests read the static
 * tables directly. The key and menu tests look in both directions, so an entry missing on either
 * side is found.
 */
#include "gui/app/Actions.h"
#include "gui/app/LotChoices.h"

#include "../GuiApplication.h"

#include <gtest/gtest.h>

#include <QMainWindow>

#include <set>

using namespace kestrelon::gui;
using kestrelon::testing::guiApplication;

namespace {

// An action's id, which is also its object name, and the key it must have.
struct KeyCase {
    const char* id;
    const char* key;
};

// Every key of the main window; Escape is no action key (it belongs to dialogs and menus).
constexpr KeyCase kKeys[] = {
    { "acFirst", "F5" },
    { "acNext", "F6" },
    { "acNextPos", "F7" },
    { "acLoop", "F8" },
    { "acStop", "F4" },
    { "acGoTo", "F3" },
    { "acDropStatistic", "F2" },
    { "acTS", "F9" },
    { "acVertCorrect", "F10" },
    { "acVertAutoCorrect", "F11" },
    { "acHistoryToCurrent", "F12" },
    { "acHelp", "F1" },
};

TEST(ActionsTest, KeysAreTheTablesAndApplicationWide)
{
    guiApplication();
    QMainWindow owner;
    Actions actions(&owner);
    std::set<std::string> withKey;
    for (const KeyCase& row : kKeys) {
        SCOPED_TRACE(row.id);
        QAction* action = actions.action(row.id);
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(row.key)));
        // An application-wide shortcut also works while another window of the program, such as a
        // chart, has the focus.
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);
        withKey.insert(row.id);
    }
    // The reverse check: an action that is not in the table above must have no key, so a shortcut
    // added in the code has to be added there too.
    for (QAction* action : actions.all()) {
        if (!withKey.count(action->objectName().toStdString())) {
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
        }
        EXPECT_NE(action->shortcut(), QKeySequence(Qt::Key_Escape));
    }
}

TEST(ActionsTest, CaptionsHintsAndCheckItems)
{
    guiApplication();
    QMainWindow owner;
    Actions actions(&owner);
    EXPECT_EQ(actions.action("acNext")->text(), QStringLiteral("К следующей свече"));
    EXPECT_EQ(actions.action("acNext")->statusTip(), QStringLiteral("Следующая свеча"));
    EXPECT_EQ(actions.action("acDropStatistic")->statusTip(), QStringLiteral("Сбросить статистику в журнал"));
    EXPECT_EQ(actions.action("acStop")->text(), QStringLiteral("Остановить"));
    EXPECT_EQ(actions.action("acStop")->iconText(), QStringLiteral("II"));
    EXPECT_EQ(actions.action("acLoop")->iconText(), QStringLiteral("..N"));
    EXPECT_TRUE(actions.action("acLogCopyToClipboard")->statusTip().isEmpty());
    EXPECT_EQ(actions.action("acConfig")->statusTip(), QStringLiteral("Параметры..."));
    const std::set<std::string> checkItems { "acCandlesProfile", "acVertAutoCorrect", "acDebugMonitor", "acStatisticLog" };
    // Compares both ways: the four listed actions must be checkable and all the others must not
    // be.
    for (QAction* action : actions.all())
        EXPECT_EQ(action->isCheckable(), checkItems.count(action->objectName().toStdString()) == 1)
            << action->objectName().toStdString();
    // At start only the actions that need no chart are enabled.
    EXPECT_TRUE(actions.action("acOpenHistory")->isEnabled());
    EXPECT_TRUE(actions.action("acHistoryGraphCopyToClipboard")->isEnabled());
    EXPECT_FALSE(actions.action("acFirst")->isEnabled());
    EXPECT_FALSE(actions.action("acStop")->isEnabled());
}

TEST(ActionsTest, EveryActionIsInTheMenuAndEveryMenuItemIsAnAction)
{
    std::set<std::string> inMenus;
    for (const BarEntry& menu : Actions::menus()) {
        for (const char* item : menu.items) {
            // "-" stands for a separator. The string_view makes this a comparison of the text and
            // not of the pointers.
            if (std::string_view(item) == "-")
                continue;
            EXPECT_NE(Actions::entry(item), nullptr) << item;
            // insert reports false for an id that is already there, so an action placed in two
            // menus fails here.
            EXPECT_TRUE(inMenus.insert(item).second) << item << " twice";
        }
    }
    // Together with the loop above this makes menus and table match one to one.
    for (const ActionEntry& row : Actions::table())
        EXPECT_EQ(inMenus.count(row.id), 1u) << row.id;
}

TEST(ActionsTest, ToolBarsHoldTheirActionsInOrder)
{
    const auto& bars = Actions::toolBars();
    ASSERT_EQ(bars.size(), 4u);
    // Keeps the ids found in the action table, in order, and drops whatever else a bar holds, so
    // those items do not affect the counts and positions below.
    const auto actionsOf = [](const BarEntry& bar) {
        std::vector<std::string> ids;
        for (const char* item : bar.items) {
            if (Actions::entry(item) != nullptr)
                ids.emplace_back(item);
        }
        return ids;
    };
    EXPECT_EQ(actionsOf(bars[2]),
              (std::vector<std::string> { "acGoTo", "acFirst", "acNext", "acNextPos", "acLoop", "acStop" }));
    EXPECT_EQ(std::string(bars[2].name), "ToolBar1");
    EXPECT_EQ(actionsOf(bars[0]).front(), "acOpenHistory");
    EXPECT_EQ(actionsOf(bars[0]).back(), "acIDLoader");
    EXPECT_EQ(actionsOf(bars[1]).size(), 10u);
}

TEST(LotChoicesTest, SixtyItemsFromTheSmallestLotToFiveHundredDeposits)
{
    // The checked positions fit nine steps per power of ten: 1000 to 9000 at 0..8, 10000 at 9, and
    // after four such groups 10000000 at 4 * 9 = 36. The "Дх" items start again from 1 at 37, so
    // Дх10 is at 37 + 9 = 46 and Дх100 would be at 55, which puts Дх500 at 59, the last of 60.
    const QStringList items = lotChoices();
    ASSERT_EQ(items.size(), 60);
    EXPECT_EQ(items.front(), QStringLiteral("1000"));
    EXPECT_EQ(items.at(8), QStringLiteral("9000"));
    EXPECT_EQ(items.at(9), QStringLiteral("10000"));
    EXPECT_EQ(items.at(36), QStringLiteral("10000000"));
    EXPECT_EQ(items.at(37), QStringLiteral("Дх1"));
    EXPECT_EQ(items.at(46), QStringLiteral("Дх10"));
    EXPECT_EQ(items.at(47), QStringLiteral("Дх20"));
    EXPECT_EQ(items.back(), QStringLiteral("Дх500"));
    for (const QString& item : items)
        EXPECT_LE(item.size(), 8) << item.toStdString();
}

} // namespace
