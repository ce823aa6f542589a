#pragma once
// The program settings dialog ("Параметры", TConfig): the settings that are the same for all
// charts, on the pages "Общие" (IDLoader, swaps in the log, the script backup and folder, the
// colour of the information fields, window snapping, the loop's pause) and "Условия торговли"
// (lot limits, the two-step leverage, the swap and spread table of seven pairs).
//
// The dialog edits the workbench's settings and section Config of the program INI file, which is
// read anew for every operation (so the other windows' sections in the file are never lost):
// LoadSettings at start and by "Отмена", SaveSettings by "ОК", "По умолчанию" rebuilding Config
// and ForeignParams from the defaults (and, with a chart open, from that chart's profile and
// trading-system settings), and "Профиль истории по умолчанию" editing the default profile. Every
// read and write sets the minimum deposit and the trading conditions of the desk. A leverage of 0
// is refused by "ОК" with a message, the dialog staying open.
//
// InfoBkColor is applied at once: infoColourChanged() is emitted whenever the colour box changes
// and after the settings are read. closedAnyway() follows every closing, whatever the button (the
// main window then runs "В начало истории").

#include "core/settings/ProgramSettings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kestrelon::core {
class TradingSystemHooks;
class Workbench;
}

namespace kestrelon::gui {

class ColorBox;
class NumberField;

class SettingsDialog final : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(core::Workbench& workbench, QString programIni, QWidget* parent = nullptr);

    // The default tool-tip colour the environment gives (the desktop's), for InfoBkColor's default.
    void setDefaultInfoColour(std::int64_t value) { m_environment.infoBkColor = value; }
    // The button "Профиль истории по умолчанию" (unset: nothing).
    void setDefaultProfileEditor(std::function<void()> editor) { m_defaultProfileEditor = std::move(editor); }
    // Error boxes (tests collect them).
    void setErrorSink(std::function<void(const QString&)> sink) { m_errorSink = std::move(sink); }
    // The workbench's trading-system hooks: "По умолчанию" writes the current chart's trading-system
    // settings from the document they keep (unset: those settings are not written).
    void setTradingSystemHooks(core::TradingSystemHooks* hooks) { m_tradingSystemHooks = hooks; }

    // problems: report unreadable files and replaced values (the start-up read leaves that to the
    // main window, which has read the same file just before).
    enum class Problems { Report, Quiet };
    void loadSettings(Problems problems = Problems::Report);
    bool saveSettings();

    // The buttons.
    void ok();
    void cancel();
    void restoreDefaults();
    void editDefaultProfile();

    // The dialog's contents as settings, and back.
    core::ProgramSettings settings() const;
    void showSettings(const core::ProgramSettings& settings);

    // Parts, for tests.
    QTabWidget* pages() const { return m_pages; }
    QComboBox* minLotList() const { return m_minLot; }
    QComboBox* maxLotList() const { return m_maxLot; }
    NumberField* field(const char* key) const;
    QTableWidget* swapTable() const { return m_swaps; }
    ColorBox* infoColourBox() const { return m_infoColour; }
    QCheckBox* check(const char* key) const;

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    void infoColourChanged();
    void settingsApplied();
    void closedAnyway();

private:
    QWidget* createGeneralPage();
    QWidget* createTradingPage();
    void applyToWorkbench(const core::ProgramSettings& settings, std::int64_t minDeposit);
    void updateMinLotHint();
    void completeSwapCells();
    void showError(const QString& text);
    void finish(int result);

    core::Workbench& m_workbench;
    QString m_programIni;
    core::TradingSystemHooks* m_tradingSystemHooks = nullptr; // not owned
    core::SettingsEnvironment m_environment;
    std::function<void()> m_defaultProfileEditor;
    std::function<void(const QString&)> m_errorSink;

    QTabWidget* m_pages = nullptr;
    QCheckBox* m_autoRunIdLoader = nullptr;
    QCheckBox* m_swapToLog = nullptr;
    QCheckBox* m_createBackup = nullptr;
    QCheckBox* m_oppositePath = nullptr;
    QLineEdit* m_scriptsPath = nullptr;
    ColorBox* m_infoColour = nullptr;
    NumberField* m_stuckSize = nullptr;
    NumberField* m_visualLoop = nullptr;
    NumberField* m_scriptMemory = nullptr;
    QComboBox* m_minLot = nullptr;
    QComboBox* m_maxLot = nullptr;
    NumberField* m_marga = nullptr;
    NumberField* m_marga2Depo = nullptr;
    NumberField* m_marga2 = nullptr;
    QTableWidget* m_swaps = nullptr;
    bool m_filling = false;
};

} // namespace kestrelon::gui
