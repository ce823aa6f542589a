/*
 * Drives a complete main window through its actions, fields and hooks, and compares what it shows
 * with the workbench, the charts and the INI file behind it. The usual order is to write the INI,
 * build the window, call startUp() and then open histories. Errors and questions end up in the
 * fixture's lists instead of message boxes, so a test can run unattended. Loops and loads block
 * their caller but keep turning the event loop; timers queued beforehand therefore look into a
 * run, or stop it, from inside.
 */
#include "gui/app/MainWindow.h"

#include "core/common/IniFile.h"
#include "core/common/ProgramVersion.h"
#include "core/dealer/RunDriver.h"
#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "gui/app/AboutBox.h"
#include "gui/app/Actions.h"
#include "gui/app/WindowDrag.h"
#include "gui/chart/ChartDocument.h"
#include "gui/chart/ChartWindow.h"
#include "gui/chart/LogView.h"

#include "../GuiApplication.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>

using namespace kestrelon;
using gui::Answer;
using gui::MainWindow;
using kestrelon::testing::guiApplication;

namespace {

const QString kSample = QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt");
const QString kEuroDaily = QStringLiteral(KESTRELON_SHARED_DATA "/EURUSD_D.txt");

// One question as the window put it. The buttons offered are not recorded, so the tests tell
// questions apart by their title and text.
struct Asked {
    QString title;
    QString text;
};

// A main window on a program INI file in a fresh folder; questions are answered from a list.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets need a living application object, so it is requested before a test builds its
        // window.
        guiApplication();
        ASSERT_TRUE(m_folder.isValid());
        // Just the path is set here; the file does not exist until a test or the window saves it,
        // which is what makes a first start possible.
        m_ini = m_folder.filePath(QStringLiteral("kestrelon.ini"));
    }

    // Builds the window without starting it up, so that a test can still set hooks such as
    // setJournalDataRows() before calling startUp(). Both callbacks capture the fixture and must
    // not outlive it; the tests hold the window in a local variable, which is gone before the
    // fixture is.
    std::unique_ptr<MainWindow> makeWindow()
    {
        auto window = std::make_unique<MainWindow>(m_ini);
        window->setErrorSink([this](const QString& message) { m_errors << message; });
        window->questions().setAsker([this](const QString& title, const QString& text, QMessageBox::StandardButtons) {
            m_asked.push_back({ title, text });
            // Answers are used up from the front, and No is given once the list is empty. With {
            // Yes, Cancel } the first question gets Yes, the second Cancel and a third one No.
            return m_answers.empty() ? Answer::No : m_answers.takeFirst();
        });
        return window;
    }

    // The sample's trading system lies beside it: the scripts folder is the samples folder.
    void useSampleScripts()
    {
        // In a fresh folder there is no file to load yet, so the result is dropped on purpose; the
        // save below creates it.
        core::IniFile ini(m_ini.toStdString());
        (void)ini.load();
        ini.writeString("Config", "ScriptsPath", KESTRELON_SOURCE_DIR "/samples/");
        ASSERT_TRUE(ini.save().ok());
    }

    // The id has to name an existing action, as the pointer is dereferenced without a check.
    bool enabled(MainWindow& window, const char* id) { return window.actions().action(id)->isEnabled(); }

    // A file that cannot be opened gives the same empty array as an empty file. The cancelled exit
    // relies on this to show that nothing was written.
    QByteArray iniBytes() const
    {
        QFile file(m_ini);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Removes the folder with its contents when the fixture goes. GoogleTest creates a new fixture
    // for each test, so no INI or script carries over to the next one.
    QTemporaryDir m_folder;
    QString m_ini;
    QStringList m_errors;
    std::vector<Asked> m_asked;
    QList<Answer> m_answers;
};

TEST_F(ShellTest, FirstStartWithoutAnIniGivesTheDefaults)
{
    auto window = makeWindow();
    EXPECT_FALSE(enabled(*window, "acOpenHistory")); // start-up is not complete before the restore
    window->startUp();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(window->workbench().startupComplete);
    EXPECT_TRUE(window->workbench().charts().empty());
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    // The fields and the desk behind them are checked separately, because a default could reach
    // one without the other.
    EXPECT_EQ(window->startAccountField()->text(), QStringLiteral("1000"));
    EXPECT_EQ(window->lotParamBox()->currentText(), QStringLiteral("10000"));
    EXPECT_EQ(window->workbench().desk.startAccount, "1000");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kestrelon 3.2"));
    // ToolBar2 and ToolBar3 share the first row, ToolBar1 the second and ToolBar4 the third.
    const auto row
        = [&](const char* name) { return window->toolBarArea(window->findChild<QToolBar*>(QString::fromLatin1(name))); };
    EXPECT_EQ(row("ToolBar1"), Qt::TopToolBarArea);
    // The toolbars get their real positions from the layout, so the window is shown and its events
    // are handled before the rows are compared by y.
    window->show();
    QCoreApplication::processEvents();
    const auto top
        = [&](const char* name) { return window->findChild<QToolBar*>(QString::fromLatin1(name))->geometry().y(); };
    EXPECT_EQ(top("ToolBar2"), top("ToolBar3"));
    EXPECT_LT(top("ToolBar3"), top("ToolBar1"));
    EXPECT_LT(top("ToolBar1"), top("ToolBar4"));
    EXPECT_TRUE(enabled(*window, "acOpenHistory"));
    EXPECT_FALSE(enabled(*window, "acFirst"));
    EXPECT_FALSE(enabled(*window, "acStop"));
    EXPECT_TRUE(window->startAccountField()->isEnabled());
    // Without a chart there is no history whose period could be changed.
    EXPECT_FALSE(window->periodBox()->isEnabled());
}

TEST_F(ShellTest, ActionsFollowTheRunState)
{
    useSampleScripts();
    auto window = makeWindow();
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    core::Chart& chart = *window->workbench().currentChart();
    // The loader's loop ran to the end: idle at Num = Cnt.
    EXPECT_EQ(chart.num, chart.cnt());
    EXPECT_TRUE(enabled(*window, "acFirst"));
    // The chart stands on its last candle, so there is nothing to step to. The loop stays
    // available because it can begin again from the first candle.
    EXPECT_FALSE(enabled(*window, "acNext"));
    EXPECT_FALSE(enabled(*window, "acNextPos"));
    EXPECT_TRUE(enabled(*window, "acLoop")); // LoopFromFirst is on
    EXPECT_FALSE(enabled(*window, "acStop"));
    EXPECT_TRUE(enabled(*window, "acDropStatistic"));
    EXPECT_TRUE(enabled(*window, "acGoTo"));
    EXPECT_TRUE(window->periodBox()->isEnabled());
    EXPECT_EQ(window->periodBox()->currentText(), QStringLiteral("день"));

    window->actions().action("acFirst")->trigger();
    // Candles are counted from 1, so the first step lands on 1 and the next one on 2.
    EXPECT_EQ(chart.num, 1);
    EXPECT_TRUE(enabled(*window, "acNext"));
    EXPECT_TRUE(enabled(*window, "acNextPos"));
    EXPECT_FALSE(enabled(*window, "acStop"));
    window->actions().action("acNext")->trigger();
    EXPECT_EQ(chart.num, 2);

    // During a loop: sample the states from inside the loop's event processing, then press F4 in
    // the chart window (the keys work in every window of the program).
    window->show();
    gui::ChartWindow* chartWindow = window->currentChartWindow();
    chartWindow->activateWindow();
    // Qt matches shortcut keys against the active window, so the key press has to wait until the
    // chart window really is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(chartWindow));
    // The starting values are the opposite of what is expected during a loop, so a sample that was
    // not taken cannot pass. The sampled flag tells that case apart from wrong action states.
    struct {
        bool stop = false, loop = true, next = true, logCopy = true, deposit = true, sampled = false;
    } during;
    // Queued before the loop starts, because trigger() does not return until the run is over. The
    // timer fires when the loop handles events, and the states are read before F4 ends the run.
    QTimer::singleShot(0, window.get(), [&] {
        during = { enabled(*window, "acStop"),
                   enabled(*window, "acLoop"),
                   enabled(*window, "acNext"),
                   enabled(*window, "acLogCopyToClipboard"),
                   window->startAccountField()->isEnabled(),
                   true };
        QTest::keyClick(chartWindow, Qt::Key_F4);
    });
    window->actions().action("acLoop")->trigger();
    ASSERT_TRUE(during.sampled);
    EXPECT_TRUE(during.stop);
    EXPECT_FALSE(during.loop);
    EXPECT_FALSE(during.next);
    EXPECT_FALSE(during.logCopy);
    EXPECT_FALSE(during.deposit);
    // F4 stopped the loop before the end of the history.
    EXPECT_LT(chart.num, chart.cnt());
    // A run that reaches the end closes its log with this line, so its absence confirms that the
    // loop was cut short.
    EXPECT_NE(chart.log.entries().back().shownText(), "> Достигнут конец истории.");
    EXPECT_FALSE(window->workbench().loopRunning);
    EXPECT_FALSE(enabled(*window, "acStop"));
    EXPECT_TRUE(enabled(*window, "acLoop"));
    // The progress bar and the candle number follow the chart.
    EXPECT_EQ(window->progressBar()->value(), chart.num);
    EXPECT_EQ(window->progressBar()->maximum(), chart.cnt());
}

TEST_F(ShellTest, TheLogWindowShowsEveryLineOfTheRun)
{
    useSampleScripts();
    auto window = makeWindow();
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    // Events still queued after the load are handled before the view is compared with the log.
    QCoreApplication::processEvents();
    const core::Chart& chart = *window->workbench().currentChart();
    gui::LogView* log = window->currentChartWindow()->logView();
    // Guards the comparison below: two empty or very short texts would match without showing that
    // a long run reaches the view completely.
    ASSERT_GT(chart.log.size(), 200u);
    EXPECT_EQ(log->text().toStdString(), chart.log.shownText());
}

TEST_F(ShellTest, DepositBelowTheMinimumBecomesTheMinimumAndResetsEveryChart)
{
    useSampleScripts();
    auto window = makeWindow();
    window->startUp();
    // The limits are set directly in the settings, so the expected minimum does not depend on the
    // defaults.
    window->workbench().settings.minLot = "10000";
    window->workbench().settings.marga = "100"; // MinDeposit = Round(10000 / 100) = 100
    // The same file is opened twice to get two charts, one of them not current. The reset has to
    // reach both.
    ASSERT_TRUE(window->openHistory(kSample));
    ASSERT_TRUE(window->openHistory(kSample));
    // Both charts need trades beforehand; otherwise the zero counts after the reset would prove
    // nothing.
    for (const auto& chart : window->workbench().charts())
        ASSERT_GT(chart->trading.statistics.tradeCount, 0);
    core::Chart* current = window->workbench().currentChart();
    QLineEdit* field = window->startAccountField();
    field->setFocus();
    field->setText(QString());
    // Typed key by key, because setText() would bypass a validator. The letter is dropped and "50"
    // remains, which is below the minimum of 100.
    QTest::keyClicks(field, QStringLiteral("5a0")); // the letter is not taken
    EXPECT_EQ(field->text(), QStringLiteral("50"));
    // No Enter key is pressed and the focus stays in the field, so the end of editing is signalled
    // by hand.
    Q_EMIT field->editingFinished();
    EXPECT_EQ(field->text(), QStringLiteral("100"));
    // The corrected value is left selected, so that typing again replaces it.
    EXPECT_EQ(field->selectedText(), QStringLiteral("100"));
    EXPECT_EQ(window->workbench().desk.startAccount, "100");
    for (const auto& chart : window->workbench().charts()) {
        EXPECT_EQ(chart->trading.statistics.tradeCount, 0);
        EXPECT_EQ(chart->trading.account.account, 100.0);
    }
    // Resetting the charts one after another must not leave a different one current.
    EXPECT_EQ(window->workbench().currentChart(), current);
}

TEST_F(ShellTest, AnEmptyLotBecomesTheMinimumLot)
{
    auto window = makeWindow();
    window->startUp();
    window->lotParamBox()->setEditText(QString());
    // An empty text is not kept even for a moment: the box and the desk both hold the minimum lot
    // right after the edit.
    EXPECT_EQ(window->lotParamBox()->currentText(), QStringLiteral("1000"));
    EXPECT_EQ(window->workbench().desk.lotParam, "1000");
    // findText() gives -1 for a missing entry, which would clear the selection. The check below
    // therefore also requires that the list offers this lot.
    window->lotParamBox()->setCurrentIndex(window->lotParamBox()->findText(QStringLiteral("Дх5")));
    EXPECT_EQ(window->workbench().desk.lotParam, "Дх5");
}

TEST_F(ShellTest, ExitWithOneJournalRowAsksOnlyAboutTheDesktopAndNoLeavesTheIni)
{
    {
        core::IniFile ini(m_ini.toStdString());
        // Gives the file some content, so that the byte comparison at the end has something to
        // lose.
        ini.writeString("MainForm", "StartAccount", "5000");
        ASSERT_TRUE(ini.save().ok());
    }
    const QByteArray before = iniBytes();
    auto window = makeWindow();
    // One row is the highest count that raises no question about the journal; the next test uses
    // two rows to reach the other side of that limit.
    window->setJournalDataRows([] { return 1; });
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    window->show();
    m_answers = { Answer::No };
    EXPECT_TRUE(window->close());
    // A single entry shows two things: the journal was passed over, and opening the history asked
    // nothing either.
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].title, QStringLiteral("Закрытие программы"));
    EXPECT_EQ(m_asked[0].text, QStringLiteral("Сохранить рабочий стол?"));
    // The closing caption stays after an accepted exit, while a cancelled one has to bring the
    // normal caption back.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Закрытие программы..."));
    EXPECT_EQ(iniBytes(), before);
}

TEST_F(ShellTest, ExitWithTwoJournalRowsAsksAboutTheJournalFirstAndCancelKeepsTheProgram)
{
    auto window = makeWindow();
    window->setJournalDataRows([] { return 2; });
    window->startUp();
    window->show();
    // No to the journal question ends the exit at once, so the question about the desktop must not
    // appear in this round.
    m_answers = { Answer::No };
    EXPECT_FALSE(window->close());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].text, QStringLiteral("Журнал статистики ТС не пуст!\r\nПродолжить закрытие программы?"));
    // Cleared so that the indexes below count the questions of the second attempt alone.
    m_asked.clear();
    m_answers = { Answer::Yes, Answer::Cancel };
    EXPECT_FALSE(window->close());
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[1].text, QStringLiteral("Сохранить рабочий стол?"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kestrelon 3.2"));
    // After Cancel the program goes on working, so the closing state has to be taken back together
    // with the caption.
    EXPECT_FALSE(window->workbench().closing);
    EXPECT_TRUE(iniBytes().isEmpty());
}

TEST_F(ShellTest, DesktopOfTwoChartsIsSavedAndRestored)
{
    {
        // Without the companions (journal, monitor) open, the charts are the first windows of the list.
        core::IniFile ini(m_ini.toStdString());
        ini.writeBool("DebugMonitor", "Visible", false);
        ini.writeBool("StatisticLog", "Visible", false);
        ASSERT_TRUE(ini.save().ok());
    }
    {
        // The first window lives in its own block, so it is destroyed before the file is read back
        // and a second window takes over.
        auto window = makeWindow();
        window->startUp();
        ASSERT_TRUE(window->openHistory(kSample));
        ASSERT_TRUE(window->openHistory(kEuroDaily));
        window->show();
        window->chartWindows().front()->setGeometry(40, 300, 700, 400);
        // setText() does not emit editingFinished, yet 2500 is expected in the INI: the exit must
        // save what the field shows even if it was not left.
        window->startAccountField()->setText(QStringLiteral("2500"));
        window->lotParamBox()->setEditText(QStringLiteral("Дх3"));
        m_answers = { Answer::Yes };
        ASSERT_TRUE(window->close());
    }
    // Reads the file through a separate object, so the checks see what reached the disk and not
    // what the closed window held in memory.
    core::IniFile stored(m_ini.toStdString());
    ASSERT_TRUE(stored.load().ok());
    // Sections are numbered from 0 in the order of the windows, so two charts fill CH_0 and CH_1
    // and leave no CH_2.
    EXPECT_TRUE(stored.sectionExists("CH_0"));
    EXPECT_TRUE(stored.sectionExists("CH_1"));
    EXPECT_FALSE(stored.sectionExists("CH_2"));
    EXPECT_EQ(stored.readString("MainForm", "StartAccount", ""), "2500");
    EXPECT_EQ(stored.readString("MainForm", "LotParam", ""), "Дх3");
    EXPECT_EQ(stored.readInteger("CH_0", "Left", 0), 40);
    EXPECT_EQ(stored.readInteger("CH_0", "Width", 0), 700);

    auto window = makeWindow();
    window->startUp();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    const auto& charts = window->workbench().charts();
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(QFileInfo(QString::fromStdString(charts[0]->historyFileName)).fileName(), QStringLiteral("GBPUSD.txt"));
    EXPECT_EQ(QFileInfo(QString::fromStdString(charts[1]->historyFileName)).fileName(), QStringLiteral("EURUSD_D.txt"));
    EXPECT_EQ(window->workbench().currentChart(), charts[1].get()); // the last one restored
    EXPECT_EQ(charts[0]->num, charts[0]->cnt());                    // the loader's loop ran
    ASSERT_EQ(window->chartWindows().size(), 2u);
    const QRect frame = window->chartWindows().front()->geometry();
    // The whole rectangle is compared, since the stored section was checked above for its left
    // edge and width alone.
    EXPECT_EQ(frame, QRect(40, 300, 700, 400));
    EXPECT_EQ(window->startAccountField()->text(), QStringLiteral("2500"));
    EXPECT_EQ(window->lotParamBox()->currentText(), QStringLiteral("Дх3"));
    EXPECT_EQ(window->workbench().desk.startAccount, "2500");
}

TEST_F(ShellTest, ClosingAChartWindowMakesTheOtherCurrentAndTheLastLeavesNone)
{
    auto window = makeWindow();
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    ASSERT_TRUE(window->openHistory(kEuroDaily));
    // A copy of the list is kept, so that its indexes stay valid for the test while windows close.
    std::vector<gui::ChartWindow*> windows = window->chartWindows();
    ASSERT_EQ(windows.size(), 2u);
    gui::ChartDocument* first = &windows[0]->document();
    windows[1]->close();
    // Events queued by the close are handled before the remaining windows and charts are looked
    // at.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->currentDocument(), first);
    EXPECT_EQ(window->workbench().charts().size(), 1u);
    window->chartWindows().front()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->currentDocument(), nullptr);
    EXPECT_TRUE(window->workbench().charts().empty());
    // The box is emptied, so no period of the closed chart stays on display.
    EXPECT_EQ(window->periodBox()->count(), 0);
    EXPECT_FALSE(enabled(*window, "acFirst"));
}

} // namespace

namespace {

TEST_F(ShellTest, StopInterruptsATradingSystemStuckInOneCandle)
{
    // The sample's history with a trading system that never returns from its fifth candle.
    QFile system(m_folder.filePath(QStringLiteral("GBPUSD.pas")));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    // Candles 1 to 4 return normally because Num is below 5; the fifth enters a loop whose
    // condition cannot become false.
    system.write(
        "// endless\nvar\n  i: integer;\nbegin\n  if Num >= 5 then\n    while True do\n      i:= i + 1;\nend.\n");
    system.close();
    {
        core::IniFile ini(m_ini.toStdString());
        ini.writeString("Config", "ScriptsPath", m_folder.path().toStdString() + "/");
        ASSERT_TRUE(ini.save().ok());
    }
    auto window = makeWindow();
    window->startUp();
    // "Стоп" once the run is stuck in candle 5 (the timer fires from inside the script's run).
    bool stopWasOffered = false;
    bool othersBlocked = false;
    // Held in a std::function so that it can queue itself again by name. While there is no chart,
    // or the chart is at candle 3 for example, it tries again after 10 ms; at candle 5 it acts. It
    // captures locals by reference, which stay alive because openHistory() below blocks until the
    // run has ended.
    std::function<void()> stopWhenStuck = [&] {
        const core::Chart* chart = window->workbench().currentChart();
        if (chart == nullptr || chart->num < 5) {
            QTimer::singleShot(10, window.get(), stopWhenStuck);
            return;
        }
        stopWasOffered = window->actions().action("acStop")->isEnabled();
        // Nothing may step the chart from inside the script's run.
        othersBlocked = !window->actions().action("acFirst")->isEnabled()
                        && !window->actions().action("acOpenHistory")->isEnabled();
        // If this did step the chart, the number would no longer be 5 at the end of the test.
        window->actions().action("acFirst")->activate(QAction::Trigger); // disabled: nothing happens
        window->actions().action("acStop")->trigger();
    };
    QTimer::singleShot(10, window.get(), stopWhenStuck);
    // The loader's loop runs into the endless candle; the event loop still turns inside it.
    window->openHistory(kSample);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(stopWasOffered);
    EXPECT_TRUE(othersBlocked);
    const core::Chart& chart = *window->workbench().currentChart();
    // The chart stays on the interrupted candle; stopping neither steps on nor goes back.
    EXPECT_EQ(chart.num, 5);
    EXPECT_FALSE(window->workbench().loopRunning);
    // Checked with ASSERT because back() on an empty vector is undefined.
    ASSERT_FALSE(m_asked.empty()); // "Открыть редактор скрипта ТС?", answered No
    EXPECT_TRUE(m_asked.back().text.contains(QStringLiteral("Выполнение скрипта прервано")))
        << m_asked.back().text.toStdString();
}

TEST_F(ShellTest, ClosingTheProgramDuringALoopStopsItAndThenAsks)
{
    useSampleScripts();
    auto window = makeWindow();
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    window->show();
    const core::Chart& chart = *window->workbench().currentChart();
    // Starts as true, so the test also fails if the timer does not fire during the loop.
    bool closedInside = true;
    // Closes the window from inside the loop. The call is refused there and only stops the run;
    // the exit itself has to wait until the loop has returned.
    QTimer::singleShot(0, window.get(), [&] { closedInside = window->close(); });
    m_answers = { Answer::No };
    window->actions().action("acLoop")->trigger();
    EXPECT_FALSE(closedInside); // the run was stopped first, nothing asked inside it
    EXPECT_LT(chart.num, chart.cnt());
    EXPECT_TRUE(m_asked.empty());
    QCoreApplication::processEvents(); // the exit sequence follows the run
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].text, QStringLiteral("Сохранить рабочий стол?"));
    // The window goes away although the first close() was refused, so the postponed exit was
    // carried through without a second request.
    EXPECT_FALSE(window->isVisible());
}

} // namespace

namespace {

TEST_F(ShellTest, GoToRunsToTheCandleOfTheDateAndTime)
{
    useSampleScripts();
    auto window = makeWindow();
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    const core::Chart& chart = *window->workbench().currentChart();
    // The candle index and the chart's number are the same count, so going to the date of candle
    // 700 must end with num = 700.
    const core::TCandleRec& target = chart.candle(700);
    // Dates are day counts from 30 December 1899, so 2 means 1 January 1900. The cast drops a
    // fraction, because the date field takes whole days.
    window->dateField()->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(target.date)));
    EXPECT_EQ(window->timeField()->text(), QStringLiteral("00:00:00")); // a new date resets the time
    window->actions().action("acGoTo")->trigger();
    EXPECT_EQ(chart.num, 700);
    bool written = false;
    // The whole log is searched, because the message need not be its last line.
    for (const auto& entry : chart.log.entries())
        written = written || entry.shownText().find("Переход к свече осуществлен...") != std::string::npos;
    EXPECT_TRUE(written);
    EXPECT_EQ(window->progressBar()->value(), 700);
}

TEST_F(ShellTest, TheAboutBoxShowsTheReleaseThatVersionNames)
{
    // Needs no main window, but uses the fixture because SetUp() provides the application object
    // that a dialog requires.
    gui::AboutBox about;
    auto* version = about.findChild<QLabel*>(QStringLiteral("Version"));
    ASSERT_NE(version, nullptr);
    // The same release as the version line of --version and the main window's caption.
    const QString line = QString::fromStdString(core::versionLine("kestrelon"));
    EXPECT_TRUE(line.contains(QStringLiteral(" (Kestrelon) ") + version->text() + QStringLiteral(", сборка ")))
        << line.toStdString();
    // The release is written out here and in the expected captions above, so these texts have to
    // change together with the version.
    EXPECT_EQ(version->text(), QStringLiteral("Версия 3.2"));
}

TEST_F(ShellTest, TheProgressBarFollowsTheLinesWhileAHistoryLoads)
{
    auto window = makeWindow();
    window->startUp();
    auto* label = window->findChild<QLabel*>(QStringLiteral("ProcessLabel"));
    ASSERT_NE(label, nullptr);
    // What the bar and its label show until the candles are on the chart (the load's run comes after).
    std::vector<int> whileLoading;
    QString labelWhileLoading;
    int maximumWhileLoading = 0;
    QObject::connect(window->progressBar(), &QProgressBar::valueChanged, window.get(), [&](int value) {
        const core::Chart* chart = window->workbench().currentChart();
        // While lines are read, the new chart is current but has no candles. Once it has them the
        // bar shows the run, whose values must not mix with those of the load.
        if (chart == nullptr || chart->cnt() > 0)
            return;
        whileLoading.push_back(value);
        labelWhileLoading = label->text();
        maximumWhileLoading = window->progressBar()->maximum();
    });
    ASSERT_TRUE(window->openHistory(kEuroDaily));
    const core::Chart& chart = *window->workbench().currentChart();
    ASSERT_EQ(chart.cnt(), 5015);
    // For 5015 candles this asks for a step of the bar about every 100 lines or finer.
    ASSERT_GE(whileLoading.size(), 50u);
    EXPECT_TRUE(std::is_sorted(whileLoading.begin(), whileLoading.end()));
    // The last step may fall short of the total, so the limit leaves room for some 200 lines.
    EXPECT_GT(whileLoading.back(), 4800);
    // The range during the load already equals the final count, although the chart held no candles
    // at that time.
    EXPECT_EQ(maximumWhileLoading, chart.cnt());
    EXPECT_EQ(labelWhileLoading, QStringLiteral("Загрузка "));
    // The label returns to its wording for a run, and the bar then follows the chart's number
    // again.
    EXPECT_EQ(label->text(), QStringLiteral("Процесс "));
    EXPECT_EQ(window->progressBar()->value(), chart.num);
}

TEST_F(ShellTest, AFailedLoadGivesTheProgressBarBackToTheRun)
{
    // 2000 good lines, then one that does not convert: the bar has moved when the error comes.
    QFile source(kEuroDaily);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray text;
    for (int line = 0; line <= 2000; ++line)
        text += source.readLine();
    // Text stands where the other lines carry a number, so the conversion fails here after a long
    // good stretch.
    text += "EURUSD,D,20251115,000000,no price,1,1,1,0\n";
    const QString broken = QFileInfo(m_ini).dir().filePath(QStringLiteral("EURUSD_broken.txt"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing writes out the buffered text, so the load finds the complete file.
    file.close();

    auto window = makeWindow();
    window->startUp();
    // A good chart is opened first, so that there is a run for the bar to return to after the
    // failure.
    ASSERT_TRUE(window->openHistory(kSample));
    const core::Chart& chart = *window->workbench().currentChart();
    auto* label = window->findChild<QLabel*>(QStringLiteral("ProcessLabel"));
    ASSERT_NE(label, nullptr);
    int highest = 0;
    // Connected after the sample has loaded, so the values of its own load and run do not count
    // towards the highest one.
    QObject::connect(window->progressBar(), &QProgressBar::valueChanged, window.get(),
                     [&](int value) { highest = std::max(highest, value); });
    EXPECT_FALSE(window->openHistory(broken));
    ASSERT_FALSE(m_errors.isEmpty());
    EXPECT_GT(highest, 1000); // the lines were followed up to the error
    EXPECT_EQ(label->text(), QStringLiteral("Процесс "));
    // The chart begun for the broken file must not stay current. The reference is still usable
    // because the workbench holds its charts through pointers.
    EXPECT_EQ(window->workbench().currentChart(), &chart);
    EXPECT_EQ(window->progressBar()->maximum(), chart.cnt());
    EXPECT_EQ(window->progressBar()->value(), chart.num);
}

TEST_F(ShellTest, AChartActivatedWhileAHistoryLoadsBecomesCurrentAfterTheLoad)
{
    auto window = makeWindow();
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    gui::ChartWindow* first = window->currentChartWindow();
    const core::Chart* firstChart = window->workbench().currentChart();
    // Taken before the second load, to show later that no line of it went into this chart's log.
    const std::size_t firstLines = firstChart->log.entries().size();
    // The user clicks the other chart while the lines are read (the event loop turns then).
    bool activatedWhileReading = false;
    QTimer::singleShot(0, window.get(), [&] {
        const core::Chart* loading = window->workbench().currentChart();
        // True only in the middle of reading: another chart is current, and it has no candles yet.
        // This proves that the click came at the intended moment.
        activatedWhileReading = loading != firstChart && loading != nullptr && loading->cnt() == 0;
        QCoreApplication::processEvents(); // the new chart window's own activation comes first
        first->activateWindow();
        QCoreApplication::processEvents();
    });
    ASSERT_TRUE(window->openHistory(kEuroDaily));
    ASSERT_TRUE(activatedWhileReading);
    ASSERT_EQ(window->workbench().charts().size(), 2U);
    const core::Chart& loaded = *window->workbench().charts().back();
    EXPECT_EQ(loaded.cnt(), 5015);
    // The load wrote its lines into its own chart, and the chart the user chose is current now.
    EXPECT_EQ(firstChart->log.entries().size(), firstLines);
    EXPECT_EQ(loaded.log.entries().back().shownText(), "> Достигнут конец истории.");
    // The choice made during the load is honoured afterwards, although the load itself worked on
    // the new chart.
    EXPECT_EQ(window->workbench().currentChart(), firstChart);
}

TEST_F(ShellTest, ChoosingAPeriodConvertsTheHistory)
{
    useSampleScripts();
    auto window = makeWindow();
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    const core::Chart& chart = *window->workbench().currentChart();
    const int dailyCandles = chart.cnt();
    QComboBox* period = window->periodBox();
    const int week = period->findText(QStringLiteral("неделя"));
    // A missing entry gives -1, and selecting that would clear the box instead of choosing a
    // period.
    ASSERT_GE(week, 0);
    period->setCurrentIndex(week);
    // QComboBox emits activated for a choice by the user but not for setCurrentIndex(), so the
    // signal is sent by hand.
    Q_EMIT period->activated(week);
    EXPECT_EQ(chart.period, "неделя");
    // A week holds about five daily candles, so 1000 of them give some 200, safely below the limit
    // of 250. The reference stays valid because the same chart is converted in place.
    EXPECT_LT(chart.cnt(), dailyCandles / 4);
    EXPECT_EQ(window->periodBox()->currentText(), QStringLiteral("неделя"));
}

TEST_F(ShellTest, DraggingTheMainWindowMovesTheChartsAndSnapsThem)
{
    useSampleScripts();
    auto window = makeWindow();
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    window->show();
    window->move(100, 50);
    gui::ChartWindow* chart = window->currentChartWindow();
    // 80 pixels right of the main window's left edge, far below it, narrower than it.
    chart->resize(300, 200);
    chart->move(window->pos() + QPoint(80, 550)); // frame positions, as the drag compares them
    QCoreApplication::processEvents();
    // The snapping distance is set to 100, so the gap of 80 lies within it.
    window->workbench().settings.stuckSize = "100";
    const QPoint mainBefore = window->pos();
    const QPoint before = chart->pos();
    // Makes sure that the requested positions were really taken, since the expected result is
    // worked out from this gap.
    ASSERT_EQ(before.x() - mainBefore.x(), 80);
    window->windowDrag().moveBy(4, 3);
    EXPECT_EQ(window->pos(), mainBefore + QPoint(4, 3));
    // Snapped to the moved main window's left edge, then moved by 4; no edge near vertically.
    EXPECT_EQ(chart->pos(), QPoint(mainBefore.x() + 4 + 4, before.y() + 3));
}

} // namespace

namespace {

TEST_F(ShellTest, AutoUpdateReloadsTheHistoryWhenItsTimerFires)
{
    useSampleScripts();
    auto window = makeWindow();
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    core::Chart& chart = *window->workbench().currentChart();
    // The interval is set before the update is started, and the window's timers are matched to the
    // charts last, once this chart is marked for updating.
    chart.profile.autoUpdateSeconds = "1";
    core::RunDriver::startAutoUpdate(chart);
    window->syncAutoUpdateTimers();
    // Clears are counted instead of lines, because a reload of the same file can leave a log of
    // the same length.
    const std::uint64_t clears = chart.log.clears();
    // The timer fires after a second; a busy machine may take longer to get there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chart.log.clears() > clears; }, 30000)); // the reload cleared the log
    EXPECT_EQ(chart.log.entries().back().shownText(), "> Достигнут конец истории.");
    EXPECT_TRUE(chart.autoUpdateEnabled); // started again after the update
}

} // namespace
