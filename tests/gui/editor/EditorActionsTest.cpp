// The main window's trading-system and settings actions: F9 and the editor, the run-time error's
// question, acCandlesProfile, acConfig, and an optimisation from the profile stopped by "S".

#include "gui/editor/EditorActions.h"
#include "core/common/IniFile.h"
#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "core/results/StatisticsJournal.h"
#include "core/script/TradingSystemHooks.h"
#include "gui/app/Actions.h"
#include "gui/app/MainWindow.h"
#include "gui/app/Questions.h"
#include "gui/chart/ChartDocument.h"
#include "gui/chart/ChartWindow.h"
#include "gui/dialogs/NumberField.h"
#include "gui/dialogs/ProfileDialog.h"
#include "gui/dialogs/SettingsDialog.h"
#include "gui/editor/Qsci.h"
#include "gui/editor/ScriptEditor.h"

#include "../GuiApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace kestrelon;
using gui::MainWindow;

namespace {

// The path is joined at compile time from the source directory macro and a literal, so the tests
// find the history whatever folder they are started from. Its base name, GBPUSD, is also the name
// that writeSystem() gives the script.
const QString kSample = QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt");

// Fixture that runs a whole main window against a private temporary folder. A test first writes
// the script it needs, then calls makeWindow() and opens the sample history. Error messages and
// questions end up in m_errors and m_asked instead of in boxes, which would wait for a user. Modal
// dialogs are still real, and whenShown() drives them from inside their own event loop.
class EditorActionsTest : public ::testing::Test {
protected:
    // The application object has to exist before any widget is built, and the INI file has to be
    // on disk before makeWindow() hands its path to the window. A failed assertion here makes
    // Google Test skip the test body.
    void SetUp() override
    {
        kestrelon::testing::guiApplication();
        ASSERT_TRUE(m_folder.isValid());
        m_ini = m_folder.filePath(QStringLiteral("kestrelon.ini"));
        core::IniFile ini(m_ini.toStdString());
        // Only this key is written, so any other value a test later reads from the file was saved
        // by the program. The closing slash is part of the stored text, and the test of the
        // restored defaults compares against exactly this string.
        ini.writeString("Config", "ScriptsPath", m_folder.path().toStdString() + "/");
        ASSERT_TRUE(ini.save().ok());
    }

    // The trading system of the sample history, in the scripts folder.
    void writeSystem(const QByteArray& text)
    {
        // The file handle closes at the end of this function, so the text is completely on disk
        // before a window looks for it. A failing assertion leaves just this helper; the calling
        // test is marked as failed but goes on.
        QFile file(m_folder.filePath(QStringLiteral("GBPUSD.pas")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // One of the sample trading systems as the chart's system.
    void writeSampleSystem(const char* name)
    {
        // Whatever the sample is called, its text is stored as GBPUSD.pas. That is how
        // MABracket.pas becomes the system of the GBPUSD chart.
        QFile sample(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/") + QLatin1String(name));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        writeSystem(sample.readAll());
    }

    // Both sinks are set before startUp(), so messages and questions raised while starting are
    // recorded too. The lambdas capture the fixture, so the window must not outlive it; a local
    // pointer in the test body meets that.
    std::unique_ptr<MainWindow> makeWindow()
    {
        auto window = std::make_unique<MainWindow>(m_ini);
        window->setErrorSink([this](const QString& message) { m_errors << message; });
        // The answer is read at the moment of the question, so a test may set m_answer before or
        // after it makes the window.
        window->questions().setAsker([this](const QString&, const QString& text, QMessageBox::StandardButtons) {
            m_asked << text;
            return m_answer;
        });
        window->startUp();
        return window;
    }

    // Finds the object through the window's QObject children and dereferences the result without a
    // check, so the window must already own its EditorActions.
    static gui::EditorActions& editorActions(MainWindow& window) { return *window.findChild<gui::EditorActions*>(); }

    // Calls what with the modal window that opens next (a dialog of the application).
    template <typename Dialog, typename Functor>
    void whenShown(Functor what)
    {
        // The timer lives on the heap because this function returns before the dialog exists. The
        // action that opens a modal dialog blocks its caller, but the dialog's event loop still
        // delivers timeouts, and the poll every 5 ms finds it there. So whenShown() must be called
        // before the action is triggered, and variables that the functor captures by reference
        // must live until the dialog is done.
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, what] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // The visibility test passes over a dialog that was built but is not on screen
                // yet; a later tick picks it up.
                if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) {
                    // Stopped before the functor runs, because the functor may open another event
                    // loop, where a running timer would find the same dialog and call the functor
                    // a second time.
                    timer->stop();
                    // A plain delete would destroy the lambda that is running now. Qt performs the
                    // deferred delete only when control is back in the loop that delivered this
                    // timeout, so the functor survives nested loops.
                    timer->deleteLater();
                    // The functor may close the dialog or others, which can leave stale pointers
                    // in the list being walked. The return right after it keeps the loop from
                    // touching them.
                    what(*dialog);
                    return;
                }
            }
        });
        timer->start();
    }

    // Google Test builds a new fixture for each test, so each one gets its own folder, which is
    // removed together with the fixture.
    QTemporaryDir m_folder;
    QString m_ini;
    QStringList m_errors;
    QStringList m_asked;
    // With No as the default, a question does not lead on into the editor unless a test asks for
    // that.
    gui::Answer m_answer = gui::Answer::No;
};

TEST_F(EditorActionsTest, F9OpensTheEditorAndCompileAndLoopRunsTheLoop)
{
    writeSampleSystem("GBPUSD.pas");
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    core::Chart& chart = *window->workbench().currentChart();
    // Going back to candle 1 first makes the final check meaningful: the chart can reach its last
    // candle again only if the editor's command runs the loop.
    window->actions().action("acFirst")->trigger();
    ASSERT_EQ(chart.num, 1);
    QString caption;
    whenShown<gui::ScriptEditor>([&](gui::ScriptEditor& editor) {
        caption = editor.windowTitle();
        editor.compileAndLoop();
    });
    // Blocks until the editor closes, so the caption has been filled in by the time the next line
    // reads it.
    window->actions().action("acTS")->trigger();
    EXPECT_EQ(caption, "Редактор скрипта ТС - " + m_folder.filePath("GBPUSD.pas"));
    EXPECT_EQ(chart.num, chart.cnt()); // the loop ran to the end
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(EditorActionsTest, ACompileErrorBoxStandsOverTheEditor)
{
    writeSampleSystem("GBPUSD.pas");
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    // The real boxes, not the test's sinks.
    window->setErrorSink({});
    window->questions().setAsker({});
    // This pointer and boxParent are only compared after the dialogs have closed, never
    // dereferenced, so it does not matter whether the widgets still exist.
    QWidget* editorShown = nullptr;
    QWidget* boxParent = nullptr;
    QString boxText;
    bool compiled = true;
    whenShown<gui::ScriptEditor>([&](gui::ScriptEditor& editor) {
        editorShown = &editor;
        editor.textArea()->setText(QStringLiteral("begin\n  Nothing := ;\nend.\n"));
        // Armed inside the editor's functor and before compile(), because compile() does not
        // return until the error box has been accepted.
        whenShown<QMessageBox>([&](QMessageBox& box) {
            boxParent = box.parentWidget();
            boxText = box.text();
            box.accept();
        });
        compiled = editor.compile();
        // Leave with a script that compiles, without saving it.
        window->questions().setAsker(
            [](const QString&, const QString&, QMessageBox::StandardButtons) { return gui::Answer::No; });
        editor.textArea()->setText(QStringLiteral("begin\nend.\n"));
        editor.reject();
    });
    window->actions().action("acTS")->trigger();
    ASSERT_NE(editorShown, nullptr);
    EXPECT_FALSE(compiled);
    // In the second line, two blanks and "Nothing" fill columns 1 to 9, a blank is column 10, ":="
    // takes 11 and 12, and after another blank the unexpected semicolon stands in column 14. Both
    // numbers count from 1.
    EXPECT_TRUE(boxText.contains(QStringLiteral("2:14"))) << boxText.toStdString(); // the line and column
    EXPECT_EQ(boxParent, editorShown);
}

TEST_F(EditorActionsTest, ARunTimeErrorOffersTheEditorAtTheErrorPosition)
{
    writeSystem("// Ошибка на третьей свече\nvar d: integer;\nbegin\n  d := 3 - Num;\n  d := 10 div d;\nend.\n");
    m_answer = gui::Answer::Yes;
    int caretLine = -1;
    // Set up before the window exists, since opening the history runs the script and the editor
    // may follow at once.
    whenShown<gui::ScriptEditor>([&](gui::ScriptEditor& editor) {
        int column = 0;
        editor.textArea()->getCursorPosition(&caretLine, &column);
        // Ends the modal editor. Without this the event loop that shows it would keep the test
        // waiting.
        editor.compileAndClose();
    });
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    // The question and the editor may come through the event loop after openHistory() has
    // returned. The wait ends as soon as the functor has stored a caret line, and 50 rounds bound
    // it if no editor appears.
    for (int i = 0; i < 50 && caretLine < 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(m_asked.isEmpty());
    EXPECT_TRUE(m_asked.front().endsWith("Открыть редактор скрипта ТС?")) << m_asked.front().toStdString();
    EXPECT_EQ(caretLine, 4); // 0-based: line 5, the division
}

TEST_F(EditorActionsTest, TheProfileActionShowsTheChartsProfileAndStaysUnchecked)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    gui::ChartDocument* document = window->currentDocument();
    QAction* action = window->actions().action("acCandlesProfile");
    // The profile is not modal: trigger() returns while it is still on the screen, so whenShown()
    // is not needed here.
    action->trigger();
    gui::ProfileDialog* profile = editorActions(*window).profileOf(document);
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->isVisible());
    EXPECT_FALSE(action->isChecked());
    EXPECT_TRUE(profile->button("O")->isVisible());
    profile->close();
}

TEST_F(EditorActionsTest, SettingsCloseWithTheFirstCandle)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    core::Chart& chart = *window->workbench().currentChart();
    // The history opens at its last candle, so a chart standing on its first candle afterwards was
    // moved there by the settings action.
    ASSERT_EQ(chart.num, chart.cnt());
    whenShown<gui::SettingsDialog>([](gui::SettingsDialog& dialog) { dialog.ok(); });
    window->actions().action("acConfig")->trigger();
    EXPECT_EQ(chart.num, chart.minCandle());
    // A fresh IniFile reads what is really on disk. SetUp() did not write this key, and the
    // fallback "?" would show that it is missing.
    core::IniFile ini(m_ini.toStdString());
    ASSERT_TRUE(ini.load().ok());
    EXPECT_EQ(ini.readString("Config", "Marga", "?"), "100");
}

TEST_F(EditorActionsTest, AnOptimisationFromTheProfileFillsTheJournalAndStopsOnS)
{
    writeSampleSystem("MABracket.pas");
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    gui::EditorActions& actions = editorActions(*window);
    core::StatisticsJournal& journal = actions.journal();
    core::Chart& chart = *window->workbench().currentChart();
    window->actions().action("acCandlesProfile")->trigger();
    gui::ProfileDialog* profile = actions.profileOf(window->currentDocument());
    ASSERT_NE(profile, nullptr);

    // Fast 5..25 by 5 and Slow 50..150 by 25: 25 combinations. Stop after the third row.
    bool stopped = false;
    bool optimisingSeen = false;
    QTimer watcher;
    // The search keeps turning the event loop, so this timer fires inside the click on "O" below,
    // which returns only when the search is over. That is why everything that happens during the
    // search has to be done from here.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        optimisingSeen = optimisingSeen || chart.optimising;
        // The flag lets the stop happen once; later ticks, while the search winds down, leave the
        // buttons alone.
        if (!stopped && journal.rowCount() >= 3 && journal.hasRuns()) {
            stopped = true;
            window->actions().action("acCandlesProfile")->trigger(); // the user opens it again
            EXPECT_TRUE(profile->button("S")->isEnabled());
            profile->button("S")->click();
        }
    });
    watcher.start(1);
    profile->button("O")->click();
    watcher.stop();

    EXPECT_TRUE(optimisingSeen);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(chart.optimising);
    EXPECT_GE(journal.rowCount(), 3);
    // Five values of Fast times five of Slow would give 25 rows, so a smaller count shows that the
    // search was cut short.
    EXPECT_LT(journal.rowCount(), 25);
    // The entry at the front of the log is the one about the search that has just ended, and its
    // text has to say that it was interrupted.
    const std::string first = chart.log.entries().front().shownText();
    EXPECT_NE(first.find("Оптимизация внешних параметров ТС... прервана."), std::string::npos) << first;
    EXPECT_TRUE(profile->button("O")->isEnabled());
    EXPECT_FALSE(profile->button("S")->isEnabled());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(EditorActionsTest, F4DuringAnOptimisationKeepsOnlyTheFinishedCombinations)
{
    writeSampleSystem("MABracket.pas");
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    gui::EditorActions& actions = editorActions(*window);
    core::StatisticsJournal& journal = actions.journal();
    journal.setProfitOnly(false); // every finished run is a row, so a cut-off one would be too
    core::Chart& chart = *window->workbench().currentChart();
    window->actions().action("acCandlesProfile")->trigger();
    gui::ProfileDialog* profile = actions.profileOf(window->currentDocument());
    ASSERT_NE(profile, nullptr);

    // The watcher runs while a combination's loop turns the event loop: F4 in the middle of a run.
    int rowsAtStop = -1;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Being more than 100 candles past the first one puts the stop in the middle of a
        // combination's loop and not between two combinations. At least two finished rows must
        // already exist by then.
        if (rowsAtStop < 0 && journal.rowCount() >= 2 && chart.num > chart.minCandle() + 100) {
            rowsAtStop = journal.rowCount();
            EXPECT_TRUE(window->actions().action("acStop")->isEnabled());
            window->actions().action("acStop")->trigger();
        }
    });
    watcher.start(1);
    profile->button("O")->click();
    watcher.stop();

    ASSERT_GE(rowsAtStop, 2);
    // An unchanged count proves that the interrupted run left no row. This relies on the profit
    // filter being off, or an unprofitable partial run could have been dropped for that reason.
    EXPECT_EQ(journal.rowCount(), rowsAtStop);
    EXPECT_FALSE(chart.optimising);
    const std::string first = chart.log.entries().front().shownText();
    EXPECT_NE(first.find("Оптимизация внешних параметров ТС... прервана."), std::string::npos) << first;
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(EditorActionsTest, LoadingATradingSystemAttachesItWithItsSettingsAndRunsTheLoop)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    core::Chart& chart = *window->workbench().currentChart();
    gui::EditorActions& actions = editorActions(*window);
    const std::string chosen = KESTRELON_SOURCE_DIR "/samples/MABracket.pas";
    // Takes the place of the file box. The local path is captured by reference, which is enough
    // because the sink is used while the action below is running.
    actions.ui().fileSink = [&](const core::TradingSystemUi::OpenFileRequest& request) -> std::optional<std::string> {
        EXPECT_EQ(request.title, "Выбор файла торговой системы");
        return chosen;
    };
    window->actions().action("acLoadTS")->trigger();
    // The chart keeps the path of the chosen file itself; nothing is copied into the scripts
    // folder under the chart's name.
    EXPECT_EQ(chart.scriptFileName, chosen);
    const core::ExternalParameterTable& table = window->tradingSystemHooks().documentOf(chart).settings.parameters;
    ASSERT_EQ(table.parameterCount(), 2);
    EXPECT_EQ(table.cell(1, core::ParameterColumn::Name), "Fast");
    EXPECT_EQ(chart.num, chart.cnt()); // compiled and looped
    // The loop may write further entries after the script was attached, so the whole log is
    // searched instead of one fixed position.
    bool subscribed = false;
    for (const auto& entry : chart.log.entries())
        subscribed = subscribed || entry.shownText().find("- Подключен скрипт ТС: ") != std::string::npos;
    EXPECT_TRUE(subscribed);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(EditorActionsTest, ClosingTheProfileStartsOrStopsTheAutoUpdate)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    core::Chart& chart = *window->workbench().currentChart();
    window->actions().action("acCandlesProfile")->trigger();
    gui::ProfileDialog* profile = editorActions(*window).profileOf(window->currentDocument());
    ASSERT_NE(profile, nullptr);
    // The field takes seconds and the chart keeps milliseconds: 30 becomes 30000. The value is
    // checked only after close(), which is the step that applies it.
    profile->field("AutoUpdateSeconds")->setText("30");
    profile->close();
    EXPECT_TRUE(chart.autoUpdateEnabled);
    EXPECT_EQ(chart.autoUpdateIntervalMs, 30000);
    // The same pointer is used again, because closing the profile hides it and the action shows it
    // once more.
    window->actions().action("acCandlesProfile")->trigger();
    profile->field("AutoUpdateSeconds")->clear();
    profile->close();
    EXPECT_FALSE(chart.autoUpdateEnabled);
}

TEST_F(EditorActionsTest, TheRandomHistoryButtonReplacesThePricesOrReportsBadParameters)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    core::Chart& chart = *window->workbench().currentChart();
    // A copy, not a reference: the generator changes the chart's candles in place, and the old
    // prices are needed for the comparison.
    const std::vector<core::TCandleRec> before = chart.candles();
    window->actions().action("acCandlesProfile")->trigger();
    gui::ProfileDialog* profile = editorActions(*window).profileOf(window->currentDocument());
    ASSERT_NE(profile, nullptr);
    profile->field("RndShadowDelim")->setText("0");
    profile->button("Generate")->click();
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_EQ(m_errors.front(), "Параметры заданы некорректно...");
    EXPECT_EQ(chart.candles()[100].close, before[100].close); // untouched

    // Emptied so that the next check sees only errors from the second click, not the one expected
    // above.
    m_errors.clear();
    profile->field("RndShadowDelim")->setText("1.3");
    profile->button("Generate")->click();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    int changed = 0;
    // Candles count from 1 up to and including cnt(). The count starts at 2 because the first
    // candle keeps its prices. More than half must differ, not all, since a random close can
    // happen to equal the old one.
    for (int i = 2; i <= chart.cnt(); ++i)
        changed += chart.candles()[static_cast<std::size_t>(i)].close != before[static_cast<std::size_t>(i)].close;
    EXPECT_GT(changed, chart.cnt() / 2);
    EXPECT_EQ(chart.candles()[1].close, before[1].close); // MinCandle keeps its prices
    EXPECT_EQ(chart.candles()[50].date, before[50].date);
    EXPECT_EQ(chart.num, chart.cnt()); // LoopAfterHistoryGenerated
}

TEST_F(EditorActionsTest, MakeDefaultProfileWritesTheProfileAndTheParametersAsTheDefaults)
{
    writeSampleSystem("MABracket.pas");
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    window->actions().action("acCandlesProfile")->trigger();
    gui::ProfileDialog* profile = editorActions(*window).profileOf(window->currentDocument());
    ASSERT_NE(profile, nullptr);
    profile->field("DebugScale")->setText("33");
    // The button is found by its caption. If no caption matched, nothing would be clicked and the
    // checks of the INI below would fail.
    for (QPushButton* button : profile->findChildren<QPushButton*>())
        if (button->text() == "Сделать профилем по умолчанию")
            button->click();
    core::IniFile ini(m_ini.toStdString());
    ASSERT_TRUE(ini.load().ok());
    EXPECT_EQ(ini.readString("Config", "DebugScale", "?"), "33");
    EXPECT_EQ(ini.readString("ForeignParams", "Fast", "?"), "15, 1, 5, 25, 5, 5 // Быстрая средняя, свечей");
    EXPECT_FALSE(ini.valueExists("Config", "SyntaxType")); // the default settings carry no chart keys
    // The default held in memory has to change together with the file.
    EXPECT_EQ(window->workbench().defaultProfile.debugScale, "33");
}

TEST_F(EditorActionsTest, SettingsDefaultsWithAChartOpenMakeItsProfileTheDefault)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    core::Chart& chart = *window->workbench().currentChart();
    // Marks the chart's own profile, so that a "4" in the INI can be traced to this chart.
    chart.profile.candleWidth = "4";
    // restoreDefaults() also ends the modal dialog, so the action returns without a call of ok().
    whenShown<gui::SettingsDialog>([](gui::SettingsDialog& dialog) { dialog.restoreDefaults(); });
    window->actions().action("acConfig")->trigger();
    core::IniFile ini(m_ini.toStdString());
    ASSERT_TRUE(ini.load().ok());
    EXPECT_EQ(ini.readString("Config", "CandleWidth", "?"), "4");
    // The scripts folder of the test's INI is gone: the built-in one is back.
    const std::string scripts = ini.readString("Config", "ScriptsPath", "?");
    EXPECT_NE(scripts, m_folder.path().toStdString() + "/");
    EXPECT_TRUE(scripts.ends_with("Scripts")) << scripts;
    EXPECT_EQ(chart.num, chart.minCandle()); // "В начало истории" after the dialog
}

TEST_F(EditorActionsTest, ClosingAChartWithItsProfileOpenTakesTheProfileAlong)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    gui::ChartDocument* document = window->currentDocument();
    window->actions().action("acCandlesProfile")->trigger();
    // A QPointer becomes null when its object is deleted, which lets the last line tell a
    // destroyed profile from a hidden one.
    QPointer<gui::ProfileDialog> profile = editorActions(*window).profileOf(document);
    ASSERT_TRUE(profile);
    window->currentChartWindow()->close();
    // Outside a running event loop processEvents() does not carry out deferred deletes, so they
    // are sent explicitly. The null receiver means the objects of the whole thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->workbench().charts().empty());
    EXPECT_FALSE(profile);
}

TEST_F(EditorActionsTest, TheChartsStopLinkEndsTheOptimisation)
{
    writeSampleSystem("MABracket.pas");
    auto window = makeWindow();
    ASSERT_TRUE(window->openHistory(kSample));
    gui::EditorActions& actions = editorActions(*window);
    core::StatisticsJournal& journal = actions.journal();
    window->actions().action("acCandlesProfile")->trigger();
    gui::ProfileDialog* profile = actions.profileOf(window->currentDocument());
    ASSERT_NE(profile, nullptr);
    gui::ChartWindow* chartWindow = window->currentChartWindow();
    bool clicked = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Looked up on each tick because the label exists only while a search is running.
        auto* link = chartWindow->findChild<QLabel*>("StopOptimisation");
        if (!clicked && link != nullptr && journal.hasRuns()) {
            clicked = true;
            EXPECT_TRUE(link->isVisible());
            // Emitting the label's signal has the effect of a click on the link, without having to
            // work out where the link is drawn.
            Q_EMIT link->linkActivated("stop");
        }
    });
    watcher.start(1);
    profile->button("O")->click();
    watcher.stop();
    EXPECT_TRUE(clicked);
    EXPECT_LT(journal.rowCount(), 25);
    EXPECT_EQ(chartWindow->findChild<QLabel*>("StopOptimisation"), nullptr); // gone with the search
}

} // namespace
