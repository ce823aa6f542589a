#pragma once
// The history profile dialog ("Профиль истории", TCandlesProfile): a tool window that stays on top
// and belongs to one chart (or, for the default profile, to none). Its four pages edit the chart's
// profile and the trading-system settings beside it:
//   "Конфигурация ТС"    candle coding, the signal map with its shape pictures, the loading limit,
//                        the external-parameter table with its buttons and "O" / "S" / "C";
//   "История"            candle drawing, the background chart, the random-history generator, the
//                        toolbar, the loop options and the auto-update period;
//   "Сделки"             orders and positions;
//   "Отладочный монитор" the monitor's graph, the parameter list, the range of processed candles.
//
// The widgets write into the target at every change (the chart's HistoryProfile, coding, signal
// map and parameter table), so what the desktop save and the trading-system save write is always
// what the dialog shows; fill() shows the target again after it was read. What a change means for
// the other windows (repaint the chart, refresh the monitor, mark the trading system modified, show
// the toolbar, go to the first candle) goes to the functions the owner sets; they are called only
// while the dialog is visible and belongs to a chart, as the program does.

#include "core/history/CandleCoding.h"
#include "core/script/ExternalParameters.h"
#include "core/settings/HistoryProfile.h"

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QGroupBox;

namespace kestrelon::core {
class Chart;
}

namespace kestrelon::gui {

class ColorBox;
class NumberField;

struct ProfileTarget {
    core::HistoryProfile* profile = nullptr;
    core::CandleCoding* coding = nullptr;
    core::SignalMap* signals = nullptr;
    core::ExternalParameterTable* parameters = nullptr;
    core::Chart* chart = nullptr;       // null: the default profile
    std::int64_t infoColour = 0xE1FFFF; // background of the shape pictures
};

class ProfileDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ProfileDialog(ProfileTarget target, QWidget* parent = nullptr);

    // Shows the target's values (after ReadProfile / ReadTSSettings).
    void fill();
    void setInfoColour(std::int64_t colour);
    // "Файл истории:" and "Файл торговой системы:".
    void setFiles(const QString& historyFile, const QString& tradingSystemFile);
    // The optimisation state: "S" enabled, "O" and the parameter buttons disabled while it runs.
    void setOptimising(bool optimising);
    bool belongsToChart() const { return m_target.chart != nullptr; }
    // The chart is going: every reaction is dropped and the dialog no longer touches the target.
    void detach();

    // Reactions (unset: nothing).
    std::function<void()> onRepaintChart;
    std::function<void()> onRefreshMonitor;
    std::function<void()> onTradingSystemModified;
    std::function<void(bool visible)> onPanelVisible;
    std::function<void()> onFirstCandle;       // acFirst after the user raised MinCandle above Num
    std::function<void()> onActivated;         // the chart becomes current
    std::function<void()> onOptimise;          // "O"
    std::function<void()> onStopOptimisation;  // "S"
    std::function<void()> onGenerate;          // "Сгенерировать случайную историю"
    std::function<void()> onMakeDefault;       // "Сделать профилем по умолчанию"
    std::function<void()> onParametersChanged; // the table changed (the script's values follow)
    // The rename questions (tests answer them): the text given with OK, none when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& prompt, const QString& initial)> inputSink;

    // Parts, for the wiring and tests.
    QTabWidget* pages() const { return m_pages; }
    QTableWidget* signalGrid() const { return m_signals; }
    QTableWidget* parameterGrid() const { return m_parameters; }
    QPushButton* button(const QString& name) const;
    NumberField* field(const char* key) const;
    QCheckBox* check(const char* key) const;
    ColorBox* colourBox(const char* key) const;
    QComboBox* list(const char* key) const;
    QGroupBox* randomGroup() const { return m_randomGroup; }

    // The parameter buttons.
    void addParameter();
    void deleteParameter();
    void renameParameter();
    void moveParameterUp();
    void moveParameterDown();
    void resetParameters();
    // The table's cells back into the target, and the table completed (it lost the focus).
    void completeParameters();
    void showParameters();

Q_SIGNALS:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createConfigPage();
    QWidget* createHistoryPage();
    QWidget* createDealsPage();
    QWidget* createMonitorPage();

    // Binding helpers: a control that writes its value into the profile and reacts.
    enum class Reaction { None, Repaint, Monitor, TradingSystem };
    QCheckBox* boolControl(const char* key, const QString& caption, bool core::HistoryProfile::*member, Reaction reaction);
    ColorBox* colourControl(const char* key, std::int64_t core::HistoryProfile::*member, Reaction reaction);
    NumberField* textControl(const char* key, int maxLength, std::string core::HistoryProfile::*member, Reaction reaction);
    NumberField* codingControl(const char* key, std::string core::CandleCoding::*member);
    void react(Reaction reaction);
    bool live() const; // reactions run: visible, a chart's profile, not filling

    void fillSignals();
    void signalEdited(int row, int column);
    void minCandleEdited(bool byUser);
    void rangeFieldEdited(NumberField* field, std::string* value, bool modifiesTradingSystem);
    void selectParameter(int row);
    int selectedParameter() const;
    void updateParameterButtons();
    void keepOnScreen();

    ProfileTarget m_target;
    bool m_filling = false;
    bool m_optimising = false;
    std::vector<std::function<void()>> m_fillers;
    std::map<QString, QPushButton*> m_buttons;

    QTabWidget* m_pages = nullptr;
    QLineEdit* m_historyFile = nullptr;
    QLineEdit* m_tsFile = nullptr;
    QComboBox* m_codeMode = nullptr;
    QTableWidget* m_signals = nullptr;
    QTableWidget* m_parameters = nullptr;
    NumberField* m_loadCandles = nullptr;
    NumberField* m_minCandle = nullptr;
    NumberField* m_lastCandle = nullptr;
    QComboBox* m_bgPeriod = nullptr;
    QCheckBox* m_showPosResult = nullptr;
    QComboBox* m_showFpType = nullptr;
    QGroupBox* m_randomGroup = nullptr;
    QPushButton* m_makeDefault = nullptr;
};

} // namespace kestrelon::gui
