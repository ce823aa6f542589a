#pragma once
// The debug monitor ("Монитор отладки ТС"): the open position, the pending orders, the full trade
// statistics and the equity graph of the workbench's current chart. There is at most one; it
// exists while the main window's acDebugMonitor is checked (MonitorToggle owns it).
//
// The window holds no trading state: every refresh reads the current chart through the core's
// text rows and graph layout. updateMonitor refreshes at once (UpdateMonitor); requestUpdate
// coalesces the refreshes the simulator asks for after trades, account changes and resets into one
// per turn of the event loop, and into at most one per frame (16 ms) while a loop runs, so a fast
// loop does not spend its time redrawing. Without a current chart the texts stay as they are and
// the graph is an empty background.
//
// Window keys: section "DebugMonitor", "Left", "Top", "Height", "Width" (680, 778, 245, 603),
// applied within the window's minimum size and kept on the screen.

#include "core/layout/GraphLayout.h"
#include "core/layout/MonitorTexts.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace kestrelon::core {
class Chart;
class IniFile;
class Workbench;
}

namespace kestrelon::gui {

class GraphView;

class DebugMonitor final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSection = "DebugMonitor";

    explicit DebugMonitor(core::Workbench& workbench, QWidget* parent = nullptr);
    ~DebugMonitor() override;

    // The rows of the external-parameter table for the graph's captions; without a source the
    // chart's published names and working values are used.
    using ParameterSource = std::function<std::vector<core::GraphParameter>(const core::Chart&)>;
    void setParameterSource(ParameterSource source) { m_parameterSource = std::move(source); }
    // The statistics drop (acDropStatistic) for the button under the statistics.
    void setDropAction(QAction* action);
    // acProfitGraphCopyToClipboard for the graph's pop-up menu.
    void setCopyAction(QAction* action);

    // UpdateMonitor: position group, statistics texts, graph; nothing without a current chart.
    void updateMonitor();
    // The coalesced refresh.
    void requestUpdate();
    // The per-candle refresh of "Прибыль" and "Общая" (cheap; also coalesced).
    void requestProfits() { requestUpdate(); }
    // Without a current chart after a reset: Account and Payment show the start deposit, "0" elsewhere.
    void showStartDeposit();
    // Another chart became current, or the statistics were cleared: scroll positions to the start.
    void resetScrollPositions();
    // RepaintGraph.
    void repaintGraph();
    // InfoBkColor changed: the information fields and the graph take the new colour.
    void applyInfoColour();

    QImage graphImage() const;
    void copyGraphToClipboard() const;
    int dealCount() const { return m_dealCount; }

    void readGeometry(const core::IniFile& ini);
    void writeGeometry(core::IniFile& ini) const;

Q_SIGNALS:
    // FormClose: the window was closed by its close box (the toggle unchecks and frees it).
    void closed();
    // ClosePos or Button2 changed the chart: the chart window repaints.
    void chartChanged();
    // A full refresh ran (once per coalesced batch of requests).
    void refreshed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* createPositionGroup();
    QWidget* createOrdersGroup();
    QWidget* createStatisticsGroup();
    QWidget* createGraphArea();
    QLineEdit* addField(const QString& accessibleName);
    void showTexts(const core::MonitorTexts& texts);
    void updatePosition();
    void closePosition();
    void deleteOrders();
    core::GraphSource graphSource(const core::Chart& chart) const;

    core::Workbench& m_workbench;
    ParameterSource m_parameterSource;
    QTimer m_refreshTimer;
    int m_dealCount = 0;
    // What the last refresh showed: a new chart, or a deal list that shrank (the statistics were
    // cleared), starts the graph again at its first deal.
    const core::Chart* m_shownChart = nullptr;
    std::size_t m_shownMarks = 0;
    std::int64_t m_infoColour = -1; // the InfoBkColor the fields were coloured with

    QLineEdit* m_posInfo = nullptr;
    QLineEdit* m_todayProfit = nullptr;
    QLineEdit* m_posProfit = nullptr;
    QPushButton* m_closePosition = nullptr;
    QPushButton* m_deleteOrders = nullptr;
    QPlainTextEdit* m_orders = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_removal = nullptr;
    QLineEdit* m_payment = nullptr;
    std::array<QLineEdit*, 6> m_counts {};
    std::array<std::array<QLineEdit*, 3>, 12> m_statistics {};
    std::vector<QLineEdit*> m_fields;
    QToolButton* m_drop = nullptr;
    GraphView* m_graph = nullptr;
    QScrollBar* m_horzScroll = nullptr;
    QScrollBar* m_vertScroll = nullptr;
};

} // namespace kestrelon::gui
