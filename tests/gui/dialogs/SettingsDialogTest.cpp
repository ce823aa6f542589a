// The program settings dialog: defaults, the round trip through the INI file, the minimum-lot hint
// and deposit, the refused leverage, the empty-field rules and "По умолчанию".

#include "TestApplication.h"

#include "core/common/IniFile.h"
#include "core/history/Workbench.h"
#include "gui/dialogs/ColorBox.h"
#include "gui/dialogs/NumberField.h"
#include "gui/dialogs/SettingsDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrelon;
using gui::SettingsDialog;

namespace {

// Gives each test its own INI file in a temporary folder that is removed afterwards, so no
// settings pass from one test to the next. The workbench takes the settings on OK, which lets a
// test compare the file with the running program.
class SettingsDialogTest : public ::testing::Test {
protected:
    SettingsDialogTest()
    {
        gui::test::application();
        workbench.programFolder = "/opt/kestrelon/";
        iniPath = dir.filePath("kestrelon.ini");
    }
    // The error sink is set before loading, so messages from loadSettings are collected too.
    // Loading is a separate call and has to come before the fields are read.
    std::unique_ptr<SettingsDialog> open()
    {
        auto dialog = std::make_unique<SettingsDialog>(workbench, iniPath);
        dialog->setErrorSink([this](const QString& text) { errors << text; });
        dialog->loadSettings();
        return dialog;
    }
    // Reads the file from disk each time, so the tests see what was really saved. It uses EXPECT
    // because gtest's ASSERT macros cannot stand in a function that returns a value.
    core::IniFile ini() const
    {
        core::IniFile file(iniPath.toStdString());
        EXPECT_TRUE(file.load());
        return file;
    }

    QTemporaryDir dir;
    QString iniPath;
    core::Workbench workbench;
    QStringList errors;
};

// With no file present the values come from the built-in defaults. The minimum deposit is the lot
// divided by the leverage: 1000 / 100 = 10. The script path is derived from the workbench's
// program folder.
TEST_F(SettingsDialogTest, AFirstStartShowsTheDefaultsAndOkWritesThemAll)
{
    auto dialog = open();
    EXPECT_EQ(dialog->minLotList()->currentText(), "1000");
    EXPECT_EQ(dialog->minLotList()->toolTip(), "Минимальный депозит: 10$");
    EXPECT_EQ(dialog->maxLotList()->currentText(), "10000000");
    EXPECT_EQ(dialog->field("Marga")->text(), "100");
    EXPECT_EQ(dialog->field("StuckSize")->text(), "100");
    EXPECT_TRUE(dialog->check("CreateBackup")->isChecked());
    EXPECT_EQ(dialog->swapTable()->item(3, 3)->text(), "4");
    dialog->ok();
    const core::IniFile file = ini();
    // The fallback "?" is not a value the dialog writes, so a missing key cannot pass for a stored
    // default.
    EXPECT_EQ(file.readString("Config", "ScriptsPath", "?"), "/opt/kestrelon/Scripts");
    EXPECT_EQ(file.readString("Config", "MinLot", "?"), "1000");
    EXPECT_EQ(file.readString("Config", "AUD/USD_Spread", "?"), "4");
    EXPECT_EQ(file.readString("Config", "USD/CHF_Long", "?"), "0");
    EXPECT_EQ(workbench.desk.minDeposit, 10);
}

TEST_F(SettingsDialogTest, ValuesGoThroughTheIniFileAndComeBack)
{
    auto dialog = open();
    dialog->check("SwapToLog")->setChecked(true);
    dialog->field("VisualLoop")->setText("250");
    dialog->field("Marga")->setText("30");
    dialog->swapTable()->item(2, 1)->setText("-1.5");
    dialog->infoColourBox()->setValue(0xC0DCC0);
    dialog->ok();
    // 1000 / 30 is 33.3, and rounding to the nearest number would give 33; a deposit of 33 would
    // not cover the lot.
    EXPECT_EQ(workbench.desk.minDeposit, 34); // Round(1000 / 30) upward
    EXPECT_TRUE(workbench.settings.swapToLog);

    // A second workbench knows nothing of the first, so the values shown by the new dialog must
    // have come through the file.
    core::Workbench other;
    SettingsDialog again(other, iniPath);
    again.loadSettings();
    EXPECT_TRUE(again.check("SwapToLog")->isChecked());
    EXPECT_EQ(again.field("VisualLoop")->text(), "250");
    EXPECT_EQ(again.swapTable()->item(2, 1)->text(), "-1.5");
    EXPECT_EQ(again.infoColourBox()->value(), 0xC0DCC0);
    EXPECT_EQ(other.settings.visualLoopValue(), 250);
}

TEST_F(SettingsDialogTest, TheOppositeCandlePathHasItsCheckBox)
{
    auto dialog = open();
    ASSERT_NE(dialog->check("OppositeCandlePath"), nullptr);
    EXPECT_FALSE(dialog->check("OppositeCandlePath")->isChecked());
    dialog->check("OppositeCandlePath")->setChecked(true);
    dialog->ok();
    // The fallback is the opposite of the expected value, here and at the end of the test, so a
    // key that was not written makes the check fail.
    EXPECT_TRUE(ini().readBool("Config", "OppositeCandlePath", false));
    EXPECT_TRUE(workbench.desk.conditions.oppositeCandlePath); // the dealer trades with it at once

    core::Workbench other;
    SettingsDialog again(other, iniPath);
    again.loadSettings();
    EXPECT_TRUE(again.check("OppositeCandlePath")->isChecked());
    again.check("OppositeCandlePath")->setChecked(false);
    again.ok();
    EXPECT_FALSE(ini().readBool("Config", "OppositeCandlePath", true));
}

TEST_F(SettingsDialogTest, TheScriptMemoryBudgetHasItsField)
{
    auto dialog = open();
    gui::NumberField* memory = dialog->field("ScriptMemoryMB");
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->text(), "256");
    memory->setText("64");
    dialog->ok();
    EXPECT_EQ(ini().readInteger("Config", "ScriptMemoryMB", 0), 64);
    // The field counts in megabytes of 2^20 bytes: 64 shifted left by 20 is 67108864.
    EXPECT_EQ(workbench.settings.scriptMemoryBytes(), std::size_t { 64 } << 20);

    core::Workbench other;
    SettingsDialog again(other, iniPath);
    again.loadSettings();
    EXPECT_EQ(again.field("ScriptMemoryMB")->text(), "64");
}

// A lot of 5000 is not offered in the list, so the index is -1 and there is no selected text to
// save. OK must keep the stored 5000 and not overwrite it with an empty value.
TEST_F(SettingsDialogTest, AStoredLotThatIsNoItemLeavesTheListEmptyAndIsKept)
{
    core::IniFile file(iniPath.toStdString());
    file.writeString("Config", "MinLot", "5000");
    ASSERT_TRUE(file.save());
    auto dialog = open();
    EXPECT_EQ(dialog->minLotList()->currentIndex(), -1);
    dialog->ok();
    EXPECT_EQ(ini().readString("Config", "MinLot", "?"), "5000");
}

// The leverage divides the lot to give the minimum deposit, so 0 has no usable result. OK must
// report one error, leave the dialog open and write no leverage to the file.
TEST_F(SettingsDialogTest, ALeverageOfZeroIsRefusedAndTheDialogStaysOpen)
{
    auto dialog = open();
    // Without this the dialog would be hidden from the start, and isVisible could not tell whether
    // OK had closed it.
    dialog->QDialog::show();
    dialog->field("Marga")->setText("0");
    dialog->ok();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(ini().valueExists("Config", "Marga"));
}

TEST_F(SettingsDialogTest, FieldsFilterKeysAndFillEmptyTextsWhenLeft)
{
    auto dialog = open();
    gui::NumberField* marga = dialog->field("Marga");
    marga->clear();
    // Typed as keys, so the filter sees one character at a time: the letter and the minus sign are
    // dropped and 1 and 2 remain.
    QTest::keyClicks(marga, "1a-2");
    EXPECT_EQ(marga->text(), "12");
    marga->clear();
    marga->applyLeaveRule();
    EXPECT_EQ(marga->text(), "100");
    gui::NumberField* depo = dialog->field("Marga2Depo");
    depo->clear();
    depo->applyLeaveRule();
    EXPECT_EQ(depo->text(), "200000");
    // A table cell gets its default back as soon as it is emptied, with no leave rule to call.
    dialog->swapTable()->item(0, 3)->setText("");
    EXPECT_EQ(dialog->swapTable()->item(0, 3)->text(), "4");
    dialog->minLotList()->setCurrentText("100000");
    // The leverage is back at 100 by now, so the hint shows 100000 / 100 = 1000.
    EXPECT_EQ(dialog->minLotList()->toolTip(), "Минимальный депозит: 1000$");
}

// The one setting here that does not wait for OK: changing the box updates the workbench and emits
// the signal at once, so open windows can follow the colour.
TEST_F(SettingsDialogTest, TheInformationColourAppliesBeforeOk)
{
    auto dialog = open();
    QSignalSpy changed(dialog.get(), &SettingsDialog::infoColourChanged);
    dialog->infoColourBox()->setValue(0x00FFFF);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(workbench.settings.infoBkColor, 0x00FFFF);
}

// The file is prepared with four kinds of entry to show how far the reset goes. A program setting
// returns to its default, the stored profile value and the whole parameter section disappear, and
// the window position in MainForm is left alone. The dialog also reports that it closed, and the
// workbench has the new leverage without an OK.
TEST_F(SettingsDialogTest, DefaultsWithoutAChartRestoreTheBuiltInSettings)
{
    core::IniFile file(iniPath.toStdString());
    file.writeString("Config", "Marga", "50");
    file.writeString("Config", "DebugScale", "7");
    file.writeString("ForeignParams", "MAPeriod", "5, 1, 1, 10, 1, 3 // Период");
    file.writeString("MainForm", "Left", "10");
    ASSERT_TRUE(file.save());
    auto dialog = open();
    EXPECT_EQ(dialog->field("Marga")->text(), "50");
    QSignalSpy closed(dialog.get(), &SettingsDialog::closedAnyway);
    dialog->restoreDefaults();
    EXPECT_EQ(closed.count(), 1);
    const core::IniFile after = ini();
    EXPECT_EQ(after.readString("Config", "Marga", "?"), "100");
    EXPECT_FALSE(after.valueExists("Config", "DebugScale"));
    EXPECT_FALSE(after.sectionExists("ForeignParams"));
    EXPECT_EQ(after.readString("MainForm", "Left", "?"), "10");
    EXPECT_EQ(workbench.settings.margaValue(), 100);
}

} // namespace
