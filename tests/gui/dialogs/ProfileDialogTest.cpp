// The history profile dialog: the round trip of the profile through the INI file, the reactions
// of a chart's dialog, the run-range rules, the signal map and the parameter table's buttons.

#include "TestApplication.h"

#include "core/common/IniFile.h"
#include "core/history/Chart.h"
#include "core/history/Periods.h"
#include "core/script/TradingSystemFile.h"
#include "gui/dialogs/ColorBox.h"
#include "gui/dialogs/NumberField.h"
#include "gui/dialogs/ProfileDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace kestrelon;
using gui::ProfileDialog;

namespace {

// Holds the chart and the parameter table that the dialog edits. The dialog works on them through
// pointers, so a test changes a widget and then reads the result straight from these members. They
// outlive the dialogs, which are local to the test bodies.
class ProfileDialogTest : public ::testing::Test {
protected:
    ProfileDialogTest() { gui::test::application(); }

    // Builds the target of a chart's dialog. The chart pointer is what sets it apart from the
    // default profile's dialog, which leaves it out and shows fewer controls.
    gui::ProfileTarget chartTarget()
    {
        gui::ProfileTarget target;
        target.profile = &chart.profile;
        target.coding = &chart.coding;
        target.signals = &chart.signals;
        target.parameters = &parameters;
        target.chart = &chart;
        return target;
    }

    core::Chart chart;
    core::ExternalParameterTable parameters;
};

// Sends edits from one dialog to a second one through the INI text alone. The second chart is a
// fresh object, so a value that appears in the new dialog can only have come from the INI data or
// from a default.
TEST_F(ProfileDialogTest, TheProfileGoesThroughTheIniFileAndBackIntoTheDialog)
{
    ProfileDialog dialog(chartTarget());
    dialog.check("ShowOrders")->setChecked(false);
    dialog.field("CandleWidth")->setText("3");
    dialog.colourBox("LossColor")->setValue(0x0000FF);
    dialog.field("AutoUpdateSeconds")->setText("30");
    dialog.list("ShowFPType")->setCurrentIndex(1);
    dialog.findChild<QCheckBox*>("ShowPosResult")->setCheckState(Qt::PartiallyChecked);
    // The edit reaches the profile at once, without an OK. The profile keeps the half-checked
    // state as 2, while Qt's PartiallyChecked has the value 1, so a plain cast between the two
    // would be wrong.
    EXPECT_EQ(chart.profile.showPosResult, 2);

    core::IniFile ini;
    // The section name must be the same in the write, the delete and the read.
    core::writeProfile(ini, "CH_0", chart.profile);
    ini.deleteKey("CH_0", "DebugScale"); // a desktop section without it gives 20, not the dialog's 4
    core::Chart restored;
    core::readProfile(ini, "CH_0", restored.profile);
    core::ExternalParameterTable none;
    gui::ProfileTarget target;
    target.profile = &restored.profile;
    target.coding = &restored.coding;
    target.signals = &restored.signals;
    target.parameters = &none;
    target.chart = &restored;
    ProfileDialog again(target);
    EXPECT_FALSE(again.check("ShowOrders")->isChecked());
    EXPECT_EQ(again.field("CandleWidth")->text(), "3");
    EXPECT_EQ(again.colourBox("LossColor")->value(), 0x0000FF);
    EXPECT_EQ(again.field("AutoUpdateSeconds")->text(), "30");
    EXPECT_EQ(again.list("ShowFPType")->currentIndex(), 1);
    EXPECT_EQ(again.findChild<QCheckBox*>("ShowPosResult")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(again.field("DebugScale")->text(), "20");
}

// Reactions go out through callbacks that the owner sets, and only once the dialog is shown. The
// counters tell the kinds apart: a colour repaints the chart, a debug width refreshes the monitor,
// and a signal code marks the trading system as modified.
TEST_F(ProfileDialogTest, AShownChartProfileReactsAndMarksTheTradingSystem)
{
    ProfileDialog dialog(chartTarget());
    int repaints = 0;
    int monitor = 0;
    int modified = 0;
    // An empty optional means the callback has not run. It does not compare equal to false, so the
    // check at the end also proves the call.
    std::optional<bool> panel;
    dialog.onRepaintChart = [&] { ++repaints; };
    dialog.onRefreshMonitor = [&] { ++monitor; };
    dialog.onTradingSystemModified = [&] { ++modified; };
    dialog.onPanelVisible = [&](bool on) { panel = on; };
    dialog.check("ShowCandles")->setChecked(false); // hidden: no reaction
    EXPECT_EQ(repaints, 0);
    dialog.show();
    dialog.colourBox("WhiteColor")->setValue(0x00FF00);
    EXPECT_EQ(repaints, 1);
    dialog.field("OrderWidth")->setText(""); // an empty width does not repaint ...
    EXPECT_EQ(repaints, 1);
    // Calls the rule for leaving the field directly, so the test does not depend on real keyboard
    // focus.
    dialog.field("OrderWidth")->applyLeaveRule(); // ... and becomes "1" when left
    EXPECT_EQ(dialog.field("OrderWidth")->text(), "1");
    dialog.field("DebugWidth")->setText("3");
    EXPECT_GE(monitor, 1);
    dialog.field("Code_Absent")->setText("25");
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(chart.coding.absent, "25");
    dialog.check("PanelVisible")->setChecked(false);
    EXPECT_EQ(panel, false);
    EXPECT_FALSE(chart.profile.panelVisible);
}

TEST_F(ProfileDialogTest, RunRangeFieldsReplaceWhatIsNoValidNumber)
{
    // Candles count from 1, so the element at index 0 is not one of them and 11 elements make 10
    // candles.
    std::vector<core::TCandleRec> series(11); // 10 candles
    chart.setSeries(series);
    chart.num = 2;
    ProfileDialog dialog(chartTarget());
    int firsts = 0;
    dialog.onFirstCandle = [&] { ++firsts; };
    dialog.show();
    gui::NumberField* from = dialog.field("MinCandle");
    from->selectAll();
    // Real key clicks are used because the rules act while the user types. Emptying the field puts
    // 1 in it and selects it, so the next digit replaces the 1 and does not follow it.
    QTest::keyClick(from, Qt::Key_Backspace);
    EXPECT_EQ(from->text(), "1");
    EXPECT_EQ(from->selectedText(), "1");
    // After the 2 the field holds a valid 2; the 5 makes it 25, which is more than the 10 candles
    // and is cut to 10.
    QTest::keyClicks(from, "25");
    EXPECT_EQ(from->text(), "10"); // not beyond Cnt
    EXPECT_EQ(chart.profile.minCandle, "10");
    EXPECT_GE(firsts, 1); // Num 2 is below the new first candle
    gui::NumberField* loading = dialog.field("LoadCandles");
    loading->selectAll();
    QTest::keyClick(loading, Qt::Key_Backspace);
    EXPECT_EQ(loading->text(), "0");
    // The x is filtered out and the 5 takes the place of the 0, so the profile holds 5 and not 05.
    QTest::keyClicks(loading, "x5");
    EXPECT_EQ(chart.profile.loadCandles, "5");
}

// Grid rows and the rows of chart.signals share one numbering from 0. Columns 5 and 6 hold the
// signal pair, so the built-in entry 1/-1 appears in row 1 as 1 and -1, and an edit in column 6
// changes the second value of that pair.
TEST_F(ProfileDialogTest, TheSignalMapShowsTheShapesAndEditsTheTwoSignalColumns)
{
    ProfileDialog dialog(chartTarget());
    QTableWidget* grid = dialog.signalGrid();
    ASSERT_EQ(grid->rowCount(), 112);
    // Row 64 is the first white shape: type 1, body 1 (small), no shadows counted up from 0.
    EXPECT_EQ(grid->item(64, 1)->text(), "1");
    EXPECT_EQ(grid->item(64, 2)->text(), "1");
    EXPECT_EQ(grid->item(0, 1)->text(), "0");
    EXPECT_EQ(grid->item(1, 5)->text(), "1"); // the built-in map: "0/0; 1/-1; ..."
    EXPECT_EQ(grid->item(1, 6)->text(), "-1");
    dialog.show();
    grid->item(1, 6)->setText("-3");
    EXPECT_EQ(chart.signals.rows()[1].second, "-3");
    // The picture: a white shape is drawn with a blue pen over the information colour.
    grid->resize(400, 2000);
    // The last row has to be scrolled into view and laid out first, because visualItemRect gives
    // viewport coordinates and grab can only picture what lies there.
    grid->scrollToItem(grid->item(111, 0));
    QCoreApplication::processEvents();
    const QRect cell = grid->visualItemRect(grid->item(111, 0));
    const QImage picture = grid->viewport()->grab(cell).toImage();
    // The middle line of the cell crosses the body's side edge and stays clear of its top and
    // bottom.
    const int m = picture.height() / 2;
    EXPECT_EQ(picture.pixelColor(5, m), QColor(0, 0, 255));     // left edge of the body
    EXPECT_EQ(picture.pixelColor(1, m), QColor(255, 255, 225)); // the information colour
}

TEST_F(ProfileDialogTest, ParameterButtonsAddRenameMoveAndDelete)
{
    ProfileDialog dialog(chartTarget());
    // Each rename asks twice, first for the name and then for the description. The four answers
    // serve the rename of row 1 and the rename that follows the add, in that order.
    QStringList answers { "Fast", "Быстрая", "Slow", "Медленная" };
    dialog.inputSink = [&](const QString& title, const QString&, const QString&) -> std::optional<QString> {
        EXPECT_EQ(title, "Переименование параметра ТС");
        return answers.takeFirst();
    };
    dialog.renameParameter(); // row 1
    dialog.addParameter();    // row 2, renamed at once
    EXPECT_EQ(parameters.parameterCount(), 2);
    EXPECT_EQ(parameters.cell(1, core::ParameterColumn::Name), "Fast");
    EXPECT_EQ(parameters.cell(2, core::ParameterColumn::Description), "Медленная");
    EXPECT_EQ(parameters.cell(2, core::ParameterColumn::Working), "0"); // completed after "+"
    dialog.moveParameterUp();                                           // the selected row 2 goes up
    EXPECT_EQ(parameters.cell(1, core::ParameterColumn::Name), "Slow");
    dialog.moveParameterUp(); // row 1 does not move
    EXPECT_EQ(parameters.cell(1, core::ParameterColumn::Name), "Slow");
    // The grid counts its rows from 0 and the parameter table from 1, so grid row 0 is parameter
    // 1, and grid column 2 is its working value.
    dialog.parameterGrid()->item(0, 2)->setText("7");
    EXPECT_EQ(parameters.cell(1, core::ParameterColumn::Working), "7");
    // The selection has stayed on row 1, so Slow is deleted and Fast moves up into its place.
    dialog.deleteParameter();
    dialog.deleteParameter(); // one parameter row left: nothing happens
    EXPECT_EQ(parameters.parameterCount(), 1);
    EXPECT_EQ(parameters.cell(1, core::ParameterColumn::Name), "Fast");
    EXPECT_FALSE(dialog.button("S")->isEnabled());
    // While an optimisation runs the buttons swap roles: S becomes usable, and O and + are locked.
    dialog.setOptimising(true);
    EXPECT_TRUE(dialog.button("S")->isEnabled());
    EXPECT_FALSE(dialog.button("O")->isEnabled());
    EXPECT_FALSE(dialog.button("+")->isEnabled());
}

// The target names no chart, and that alone hides the random-history group and the two
// optimisation buttons. The dialog has to be shown first, since isVisible is false for each child
// of a hidden window and the check on + would fail.
TEST_F(ProfileDialogTest, TheDefaultProfileHasNoRandomGroupNoOptimisationAndNoDefaultButton)
{
    core::HistoryProfile profile;
    core::TradingSystemSettings settings;
    gui::ProfileTarget target;
    target.profile = &profile;
    target.coding = &settings.coding;
    target.signals = &settings.signals;
    target.parameters = &settings.parameters;
    ProfileDialog dialog(target);
    dialog.show();
    EXPECT_FALSE(dialog.randomGroup()->isVisible());
    EXPECT_FALSE(dialog.button("O")->isVisible());
    EXPECT_FALSE(dialog.button("S")->isVisible());
    EXPECT_TRUE(dialog.button("+")->isVisible());
    dialog.field("DebugScale")->setText("9");
    EXPECT_EQ(profile.debugScale, "9");
}

TEST_F(ProfileDialogTest, EmptyRandomHistoryFieldsTakeTheirDefaults)
{
    // Set before the dialog is used, because the defaults for volatility and gap are looked up by
    // the chart's period.
    chart.period = "день";
    ProfileDialog dialog(chartTarget());
    dialog.show();
    gui::NumberField* volatility = dialog.field("RndVolatile");
    ASSERT_TRUE(volatility->text().isEmpty());
    // The focus event is sent by hand, so the rule for entering the field runs even if the window
    // system gives the window no focus.
    QFocusEvent entering(QEvent::FocusIn);
    QCoreApplication::sendEvent(volatility, &entering);
    EXPECT_EQ(volatility->text().toStdString(), core::periodVolatilityDefault("день")); // on entering
    // Guards the comparison above, which would also hold if both texts were empty.
    EXPECT_FALSE(volatility->text().isEmpty());
    gui::NumberField* gap = dialog.field("RndGap");
    // Volatility is filled on entering, the gap on leaving; the gap's default must also reach the
    // profile and not only the field.
    gap->applyLeaveRule();
    EXPECT_EQ(gap->text().toStdString(), core::periodGapDefault("день"));
    EXPECT_EQ(chart.profile.rndGap, core::periodGapDefault("день"));
    gui::NumberField* balance = dialog.field("RndBalBlack");
    balance->clear();
    balance->applyLeaveRule();
    EXPECT_EQ(balance->text(), "2");
}

} // namespace
