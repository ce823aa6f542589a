#pragma once
// The main window's trading-system and settings actions: "Торговая система" (acTS, F9: the script
// editor on the current chart, then the loop or a reset), "Загрузить торговую систему..."
// (acLoadTS), "Параметры..." (acConfig: the settings dialog, then "В начало истории") and
// "Профиль истории" (acCandlesProfile: the current chart's profile dialog; the action's own check
// mark stays off). It owns the settings dialog and one profile dialog per chart (whose closing sets
// the chart's auto-update period, InitTimer), and runs the profile's optimisation and
// random-history buttons.
//
// acTS during a run (a run-time error's question answered Yes, or F9 in a loop) stops the run and
// opens the editor once the run has unwound, so the editor never compiles under a running step.
// After a run-time error the editor opens with the caret at the error's position.

#include "gui/editor/WidgetTradingSystemUi.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

namespace kestrelon::core {
class Chart;
class StatisticsJournal;
}

namespace kestrelon::gui {

class ChartDocument;
class MainWindow;
class ProfileDialog;
class SettingsDialog;

class EditorActions final : public QObject {
    Q_OBJECT
public:
    explicit EditorActions(MainWindow& window);
    ~EditorActions() override;

    void openEditor();        // acTS
    void loadTradingSystem(); // acLoadTS
    void configure();         // acConfig
    void showProfile();       // acCandlesProfile
    void editDefaultProfile();

    bool editorOpen() const { return m_editorOpen; }
    SettingsDialog& settingsDialog() { return *m_settings; }
    ProfileDialog* profileOf(ChartDocument* document);
    WidgetTradingSystemUi& ui() { return m_ui; }
    // The journal an optimisation fills: the journal window's, else one of our own.
    core::StatisticsJournal& journal();

private:
    void documentOpened(ChartDocument* document);
    void documentClosing(ChartDocument* document);
    ProfileDialog& ensureProfile(ChartDocument& document);
    void optimise(ChartDocument& document);
    void generate(ChartDocument& document);
    void initTimer(ChartDocument& document);
    void applyInfoColour();
    void writeLog(std::string_view text);

    MainWindow& m_window;
    WidgetTradingSystemUi m_ui;
    SettingsDialog* m_settings = nullptr;
    std::map<ChartDocument*, QPointer<ProfileDialog>> m_profiles;
    std::unique_ptr<core::StatisticsJournal> m_ownJournal;
    bool m_editorOpen = false;
    QPointer<QWidget> m_editor; // the script editor while it is open
    bool m_editorPending = false;
    class Optimisation;
    std::unique_ptr<Optimisation> m_optimisation;
};

} // namespace kestrelon::gui
