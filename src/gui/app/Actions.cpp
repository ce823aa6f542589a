/*
 * Turns one constant table into the program's QActions and describes the menus and toolbars that
 * show them. The string id ties everything together: the table, the bar lists, the icon lookup,
 * the object names and the flags in apply() all use it, so renaming an id means changing it in
 * each of these places. The constructor creates one action per table row and files it under its
 * id; find(), action(), all() and apply() then work on that map. Captions and hints stay
 * untranslated in the table and are translated when asked for.
 */
#include "gui/app/Actions.h"

#include "core/dealer/RunDriver.h"
#include "gui/app/ActionIcons.h"

#include <QCoreApplication>
#include <QWidget>

#include <cassert>

namespace kestrelon::gui {

namespace {

// The captions are translated in the context "Actions"; QT_TRANSLATE_NOOP marks them for lupdate.
#define KN_TR(text) QT_TRANSLATE_NOOP("Actions", text)

// These two are not interchangeable: hint() takes a null pointer as "use the caption" and an empty
// string as "no hint at all".
constexpr const char* kSameAsCaption = nullptr;
constexpr const char* kNoHint = "";

// id, caption, hint, key, check item, enabled at start, button text
const ActionEntry kActions[] = {
    { "acOpenHistory", KN_TR("Открыть историю..."), kSameAsCaption, "", false, true, nullptr },
    { "acFirst", KN_TR("В начало истории"), kSameAsCaption, "F5", false, false, nullptr },
    { "acNext", KN_TR("К следующей свече"), KN_TR("Следующая свеча"), "F6", false, false, nullptr },
    { "acNextPos", KN_TR("К следующей позиции"), kSameAsCaption, "F7", false, false, nullptr },
    { "acLoop", KN_TR("Цикл"), kSameAsCaption, "F8", false, false, "..N" },
    { "acStop", KN_TR("Остановить"), kSameAsCaption, "F4", false, false, "II" },
    { "acGoTo", KN_TR("Перейти к свече"), kSameAsCaption, "F3", false, false, nullptr },
    { "acClearAll", KN_TR("Очистить все"), kSameAsCaption, "", false, false, nullptr },
    { "acDropStatistic", KN_TR("Статистику в журнал"), KN_TR("Сбросить статистику в журнал"), "F2", false, false, nullptr },
    { "acTS", KN_TR("Торговая система"), kSameAsCaption, "F9", false, false, nullptr },
    { "acLoadTS", KN_TR("Загрузить торговую систему..."), kSameAsCaption, "", false, false, nullptr },
    { "acHistoryUpdate", KN_TR("Обновить историю"), kSameAsCaption, "", false, false, nullptr },
    { "acCandlesUpdate", KN_TR("Обновить график"), kSameAsCaption, "", false, false, nullptr },
    { "acVertCorrect", KN_TR("Скорректировать по вертикали"), kSameAsCaption, "F10", false, false, nullptr },
    { "acVertAutoCorrect", KN_TR("Автокорректировка по вертикали"), kSameAsCaption, "F11", true, false, nullptr },
    { "acHistoryToCurrent", KN_TR("График на текущую свечу"), kSameAsCaption, "F12", false, false, nullptr },
    { "acCandlesProfile", KN_TR("Профиль истории"), kSameAsCaption, "", true, false, nullptr },
    { "acCalcExcelStatistic", KN_TR("Статистика реальных сделок по краткому отчету Rumus2 (www.fxclub.org)..."),
      kSameAsCaption, "", false, false, nullptr },
    { "acCSVXpressAnal", KN_TR("Экспорт сделок в CSV-файл для обработки в XpressAnal..."), kSameAsCaption, "", false,
      false, nullptr },
    { "acDebugMonitor", KN_TR("Монитор отладки ТС"), kSameAsCaption, "", true, true, nullptr },
    { "acStatisticLog", KN_TR("Журнал статистики ТС"), kSameAsCaption, "", true, true, nullptr },
    { "acConfig", KN_TR("Параметры..."), kSameAsCaption, "", false, true, nullptr },
    { "acIDLoader", KN_TR("Запуск IDLoader..."), kSameAsCaption, "", false, true, nullptr },
    { "acProfitGraphCopyToClipboard", KN_TR("Скопировать график доходности в буфер обмена"), kNoHint, "", false, false,
      nullptr },
    { "acHistoryGraphCopyToClipboard", KN_TR("Скопировать график истории в буфер обмена"), kNoHint, "", false, true,
      nullptr },
    { "acLogCopyToClipboard", KN_TR("Скопировать журнал сделок в буфер обмена"), kNoHint, "", false, true, nullptr },
    { "acExit", KN_TR("Выход"), kSameAsCaption, "", false, true, nullptr },
    { "acAbout", KN_TR("О программе..."), kSameAsCaption, "", false, true, nullptr },
    // The help menu item (ReadMe1): opens the user guide.
    { "acHelp", KN_TR("Вызов справки"), kSameAsCaption, "F1", false, true, nullptr },
};

#undef KN_TR

} // namespace

// The span views a constant array with static lifetime, so it and pointers to its rows stay valid
// throughout the program.
std::span<const ActionEntry> Actions::table()
{
    return kActions;
}

// Each action of the table appears in exactly one menu, so a new row needs a place here too. "-"
// is not an id of the table, and entry() gives null for it. The titles are only marked for
// translation; the code that shows them has to translate them in the context "Actions".
const std::vector<BarEntry>& Actions::menus()
{
    static const std::vector<BarEntry> menus {
        { QT_TRANSLATE_NOOP("Actions", "Файл"),
          QT_TRANSLATE_NOOP("Actions", "Файл"),
          nullptr,
          { "acOpenHistory", "-", "acCalcExcelStatistic", "acCSVXpressAnal", "-", "acProfitGraphCopyToClipboard",
            "acHistoryGraphCopyToClipboard", "acLogCopyToClipboard", "-", "acExit" } },
        { QT_TRANSLATE_NOOP("Actions", "История"),
          QT_TRANSLATE_NOOP("Actions", "История"),
          nullptr,
          { "acCandlesProfile", "acLoadTS", "acTS", "-", "acCandlesUpdate", "acHistoryUpdate", "-", "acDropStatistic",
            "acClearAll", "-", "acVertCorrect", "acVertAutoCorrect", "acHistoryToCurrent" } },
        { QT_TRANSLATE_NOOP("Actions", "Переход"),
          QT_TRANSLATE_NOOP("Actions", "Переход"),
          nullptr,
          { "acGoTo", "-", "acFirst", "acNext", "acNextPos", "acLoop", "-", "acStop" } },
        { QT_TRANSLATE_NOOP("Actions", "Сервис"),
          QT_TRANSLATE_NOOP("Actions", "Сервис"),
          nullptr,
          { "acDebugMonitor", "acStatisticLog", "-", "acConfig", "-", "acIDLoader" } },
        { QT_TRANSLATE_NOOP("Actions", "Помошь"), QT_TRANSLATE_NOOP("Actions", "Помошь"), nullptr, { "acHelp", "-", "acAbout" } },
    };
    return menus;
}

// The item lists mix action ids with names that are not in the table, such as "Edit3" or
// "ProgressBar", and ToolBar4 holds no action at all. Code walking these lists must therefore
// expect entry() and find() to return null.
const std::vector<BarEntry>& Actions::toolBars()
{
    static const std::vector<BarEntry> bars {
        { "ToolBar2",
          QT_TRANSLATE_NOOP("Actions", "Главная панель"),
          nullptr,
          { "Image1", "-", "acOpenHistory", "-", "acCalcExcelStatistic", "acCSVXpressAnal", "-", "acExit", "-",
            "acDebugMonitor", "acStatisticLog", "-", "acConfig", "acIDLoader" } },
        { "ToolBar3",
          QT_TRANSLATE_NOOP("Actions", "Панель инструментов истории"),
          nullptr,
          { "acCandlesProfile", "acLoadTS", "acTS", "-", "acCandlesUpdate", "acHistoryUpdate", "-", "acDropStatistic",
            "acClearAll", "-", "acVertCorrect", "acVertAutoCorrect", "acHistoryToCurrent" } },
        { "ToolBar1",
          QT_TRANSLATE_NOOP("Actions", "Панель управления историей"),
          nullptr,
          { "CandleLabel", "Edit3", "Currency", "Period", "DateHistory", "TimeHistory", "acGoTo", "-", "acFirst",
            "acNext", "acNextPos", "acLoop", "acStop" } },
        { "ToolBar4",
          QT_TRANSLATE_NOOP("Actions", "Панель установок ТС"),
          QT_TRANSLATE_NOOP("Actions", "Панель установок ТС"),
          { "DepositLabel", "StartAccount", "LotLabel", "LotParam", "ProcessLabel", "ProgressBar" } },
    };
    return bars;
}

// A plain search through the table, comparing the text and not the pointers. An unknown id gives
// null; otherwise the result points into the constant table and must not be freed.
const ActionEntry* Actions::entry(std::string_view id)
{
    for (const ActionEntry& row : kActions) {
        if (id == row.id)
            return &row;
    }
    return nullptr;
}

// The context has to be the one given to QT_TRANSLATE_NOOP in the table, or the lookup finds
// nothing and returns the source text.
QString Actions::caption(const ActionEntry& entry)
{
    return QCoreApplication::translate("Actions", entry.caption);
}

QString Actions::hint(const ActionEntry& entry)
{
    // Null must be tested before the first character is read below. For example, "acFirst" gets
    // its caption as hint, "acNext" its own shorter text, and "acLogCopyToClipboard" an empty
    // string.
    if (entry.hint == nullptr)
        return caption(entry);
    if (*entry.hint == '\0')
        return {};
    return QCoreApplication::translate("Actions", entry.hint);
}

// The owner must not be null: it becomes the parent of this object and of each action, and
// addAction() is called on it. The captions are translated here, so a translator has to be
// installed before this runs for them to appear in its language.
Actions::Actions(QWidget* owner) : QObject(owner)
{
    for (const ActionEntry& row : kActions) {
        auto* action = new QAction(caption(row), owner);
        action->setObjectName(QString::fromLatin1(row.id));
        // An action without a hint still gets its caption as tool tip, while its status tip stays
        // empty.
        action->setToolTip(hint(row).isEmpty() ? caption(row) : hint(row));
        action->setStatusTip(hint(row));
        // Only "acLoop" and "acStop" have a button text. For the others Qt derives the icon text
        // from the caption.
        if (row.buttonText != nullptr)
            action->setIconText(QString::fromLatin1(row.buttonText));
        action->setIcon(actionIcon(row.id));
        // An empty key means no shortcut; the pointer itself is never null in the table.
        if (*row.key != '\0') {
            action->setShortcut(QKeySequence(QString::fromLatin1(row.key)));
            // The key works whichever of the application's windows is active, not just in the
            // owner's window.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        action->setCheckable(row.checkable);
        action->setEnabled(row.enabledAtStart);
        // A shortcut works only for an action that has been added to a widget; being its parent is
        // not enough.
        owner->addAction(action);
        m_actions.emplace(row.id, action);
    }
}

// Gives null for an id without an action, which makes it the method for names taken from the
// toolbar lists.
QAction* Actions::find(std::string_view id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QAction* Actions::action(std::string_view id) const
{
    QAction* found = find(id);
    // The check is gone in builds with NDEBUG, where an unknown id comes back as null. Callers
    // such as apply() use the result directly, so pass only ids of the table.
    assert(found != nullptr && "an action id of the table");
    return found;
}

// Walks the table and not the map, so the result is in table order. No entry is null, since the
// constructor has made an action for each row.
std::vector<QAction*> Actions::all() const
{
    std::vector<QAction*> actions;
    for (const ActionEntry& row : kActions)
        actions.push_back(find(row.id));
    return actions;
}

void Actions::apply(const core::ActionStates& states)
{
    // Seven actions are left out and keep the enabled state from the table: "acDebugMonitor",
    // "acStatisticLog", "acConfig", "acIDLoader", "acExit", "acAbout" and "acHelp". Each id listed
    // must exist in the table, as the loop below uses the action without a null test.
    const std::pair<const char*, bool> flags[] = {
        { "acOpenHistory", states.openHistory },
        { "acFirst", states.first },
        { "acNext", states.next },
        { "acNextPos", states.nextPos },
        { "acLoop", states.loop },
        { "acStop", states.stop },
        { "acGoTo", states.goTo },
        { "acClearAll", states.clearAll },
        { "acDropStatistic", states.dropStatistic },
        { "acTS", states.ts },
        { "acLoadTS", states.loadTs },
        { "acHistoryUpdate", states.historyUpdate },
        { "acCandlesUpdate", states.candlesUpdate },
        { "acVertCorrect", states.vertCorrect },
        { "acVertAutoCorrect", states.vertAutoCorrect },
        { "acHistoryToCurrent", states.historyToCurrent },
        { "acCandlesProfile", states.candlesProfile },
        { "acCalcExcelStatistic", states.calcExcelStatistic },
        { "acCSVXpressAnal", states.csvXpressAnal },
        { "acProfitGraphCopyToClipboard", states.profitGraphCopy },
        { "acHistoryGraphCopyToClipboard", states.historyGraphCopy },
        { "acLogCopyToClipboard", states.logCopy },
    };
    // Disabling an action also stops its shortcut, so a key such as F6 does nothing while `next`
    // is false.
    for (const auto& [id, enabled] : flags)
        action(id)->setEnabled(enabled);
    QAction* autoCorrect = action("acVertAutoCorrect");
    if (autoCorrect->isChecked() != states.vertAutoCorrectChecked) {
        const QSignalBlocker blocker(autoCorrect); // the check mark follows the chart; it is no toggle
        autoCorrect->setChecked(states.vertAutoCorrectChecked);
    }
}

} // namespace kestrelon::gui
