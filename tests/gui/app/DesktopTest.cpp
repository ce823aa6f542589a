#include "gui/app/MainWindow.h"

#include "core/common/IniFile.h"
#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "gui/app/ScreenPlaces.h"
#include "gui/chart/ChartWindow.h"
#include "gui/chart/LogView.h"
#include "gui/dialogs/SettingsDialog.h"
#include "gui/editor/WidgetTradingSystemUi.h"
#include "gui/results/ResultsWindows.h"

#include "../GuiApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace kestrelon;

namespace {

const QString kSample = QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt");
const QString kEuroDaily = QStringLiteral(KESTRELON_SHARED_DATA "/EURUSD_D.txt");

// The desktop as a trader meets it: a main window on a program INI file in a fresh folder, the monitor and
// the journal hidden, every question answered No.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestrelon::testing::guiApplication();
        ASSERT_TRUE(m_folder.isValid());
        m_ini = m_folder.filePath(QStringLiteral("kestrelon.ini"));
        core::IniFile ini(m_ini.toStdString());
        ini.writeBool("DebugMonitor", "Visible", false);
        ini.writeBool("StatisticLog", "Visible", false);
        ASSERT_TRUE(ini.save().ok());
    }

    std::unique_ptr<gui::MainWindow> makeWindow()
    {
        auto window = std::make_unique<gui::MainWindow>(m_ini);
        window->setErrorSink([this](const QString& message) { m_errors << message; });
        window->questions().setAsker(
            [](const QString&, const QString&, QMessageBox::StandardButtons) { return gui::Answer::No; });
        return window;
    }

    QTemporaryDir m_folder;
    QString m_ini;
    QStringList m_errors;
};

TEST_F(DesktopTest, AnOpenedChartTakesTheRoomBelowTheMainBarAndTheNextCascades)
{
    auto window = makeWindow();
    window->startUp();
    window->show();
    ASSERT_TRUE(window->openHistory(kSample));
    ASSERT_TRUE(window->openHistory(kEuroDaily));
    const std::vector<gui::ChartWindow*> charts = window->chartWindows();
    ASSERT_EQ(charts.size(), 2u);
    const QRect main = window->frameGeometry();
    const QRect area = window->screen()->availableGeometry();
    const QRect first = charts[0]->frameGeometry();
    EXPECT_EQ(first.topLeft(), QPoint(main.left(), main.bottom() + 1));
    EXPECT_EQ(first.right(), area.right());
    // Two thirds of the free height below the bar: the monitor and the journal keep the rest.
    EXPECT_EQ(first.height(), std::max((area.bottom() - main.bottom()) * 2 / 3, 200));
    EXPECT_EQ(charts[1]->frameGeometry().topLeft(), first.topLeft() + QPoint(24, 24));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

// At a first start the monitor and the journal open at their own places; the charts opened then
// end above them, so that every title bar stays in sight and can be grabbed.
TEST_F(DesktopTest, FreshChartsLeaveTheTitleBarsOfTheMonitorAndTheJournalInSight)
{
    ASSERT_TRUE(QFile::remove(m_ini)); // no stored places, both windows shown
    auto window = makeWindow();
    window->startUp();
    window->show();
    ASSERT_TRUE(window->openHistory(kSample));
    ASSERT_TRUE(window->openHistory(kEuroDaily));
    const std::vector<const QWidget*> companions = window->results().companionWindows();
    ASSERT_EQ(companions.size(), 2u);
    for (const gui::ChartWindow* chart : window->chartWindows()) {
        for (const QWidget* companion : companions) {
            ASSERT_TRUE(companion->isVisible());
            const QRect frame = gui::frameOf(*companion);
            const QRect titleBar(frame.topLeft(), QSize(frame.width(), 24));
            EXPECT_FALSE(chart->frameGeometry().intersects(titleBar))
                << companion->windowTitle().toStdString() << " at " << frame.y() << ", chart to "
                << chart->frameGeometry().bottom();
        }
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DesktopTest, ARestoredChartStoredOffTheScreenComesOntoIt)
{
    {
        core::IniFile ini(m_ini.toStdString());
        ASSERT_TRUE(ini.load().ok());
        ini.writeString("CH_0", "HistoryFileName", kSample.toStdString());
        ini.writeString("CH_0", "Currency", "GBP/USD");
        ini.writeString("CH_0", "Period", "день");
        ini.writeInteger("CH_0", "Left", 300);
        ini.writeInteger("CH_0", "Top", 5000);
        ini.writeInteger("CH_0", "Width", 400);
        ini.writeInteger("CH_0", "Height", 250);
        ASSERT_TRUE(ini.save().ok());
    }
    auto window = makeWindow();
    window->startUp();
    ASSERT_EQ(window->chartWindows().size(), 1u);
    const QRect area = window->screen()->availableGeometry();
    const QRect client = window->chartWindows().front()->geometry();
    EXPECT_TRUE(area.contains(client.topLeft()));
    EXPECT_EQ(client.bottom(), area.bottom()); // up until its bottom is the screen's
}

TEST_F(DesktopTest, AHistoryOpenedByARelativePathIsStoredWhole)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral(KESTRELON_SOURCE_DIR)));
    auto window = makeWindow();
    window->startUp();
    const bool opened = window->openHistory(QStringLiteral("samples/GBPUSD.txt"));
    QDir::setCurrent(before);
    ASSERT_TRUE(opened);
    EXPECT_EQ(QString::fromStdString(window->workbench().currentChart()->historyFileName),
              QFileInfo(kSample).absoluteFilePath());
}

// The settings' info colour is given to the logs, the monitor and the journal of this main window
// only: a window of another workbench (a monitor closed but not deleted yet) may show one that is
// gone.
TEST_F(DesktopTest, TheInfoColourReachesOnlyThisMainWindowsWindows)
{
    gui::LogView stray;
    QPalette palette = stray.palette();
    palette.setColor(QPalette::Base, Qt::red);
    stray.setPalette(palette);
    auto window = makeWindow();
    window->startUp();
    ASSERT_TRUE(window->openHistory(kSample));
    window->workbench().settings.infoBkColor = 0x00FF00; // green, as 0x00BBGGRR
    gui::SettingsDialog* settings = window->findChild<gui::SettingsDialog*>();
    ASSERT_NE(settings, nullptr);
    Q_EMIT settings->infoColourChanged();
    EXPECT_EQ(stray.palette().color(QPalette::Base), QColor(Qt::red));
    gui::LogView* own = window->chartWindows().front()->findChild<gui::LogView*>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->palette().color(QPalette::Base), QColor(0, 255, 0));
}

// Error boxes carry the program's title, as the main window's do, not its file name.
TEST_F(DesktopTest, AnErrorBoxIsTitledWithTheProgramsTitle)
{
    QString title;
    QTimer::singleShot(0, [&title] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->accept();
        }
    });
    gui::WidgetTradingSystemUi ui;
    ui.showError("Ошибка компиляции в 17:3 - ; expected");
    EXPECT_EQ(title, QStringLiteral("Автоматизация торговли на FOREX"));
}

} // namespace
