#pragma once
// The chart window's toolbar: the buttons of the history actions (profile, load and edit the
// trading system, update the history, statistics to the journal) and the chart's view controls -
// "М" the scale box with its up-down, "Ш" the price step, "С" the price compression, and the
// vertical auto-correction toggle. The controls show the values of the canvas's ChartView and
// hand the user's changes to it.
//
// The scale box takes only digits (Enter and Backspace pass), at most 4; entering it selects the
// list item equal to its text. Clicking an up-down moves the focus to the chart's log.

#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace kestrelon::gui {

class Actions;
class ChartCanvas;
class UpDown;

class ChartToolbar final : public QWidget {
    Q_OBJECT
public:
    // actions may be null (then the action buttons are left out); focusAfterClick gets the focus
    // after an up-down click (the chart's log).
    ChartToolbar(ChartCanvas& canvas, Actions* actions, QWidget* focusAfterClick, QWidget* parent = nullptr);

    QComboBox* scaleBox() const { return m_scale; }
    UpDown* scaleUpDown() const { return m_scaleUpDown; }
    QLineEdit* stepBox() const { return m_step; }
    UpDown* stepUpDown() const { return m_stepUpDown; }
    QLineEdit* compressionBox() const { return m_compression; }
    UpDown* compressionUpDown() const { return m_compressionUpDown; }
    QToolButton* autoCorrectButton() const { return m_autoCorrect; }

    // The controls show the view's values again.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addActionButtons(Actions& actions);
    QLineEdit* readOnlyBox(const QString& hint, const QString& name);

    ChartCanvas& m_canvas;
    QWidget* m_focusAfterClick;
    QComboBox* m_scale = nullptr;
    UpDown* m_scaleUpDown = nullptr;
    QLineEdit* m_step = nullptr;
    UpDown* m_stepUpDown = nullptr;
    QLineEdit* m_compression = nullptr;
    UpDown* m_compressionUpDown = nullptr;
    QToolButton* m_autoCorrect = nullptr;
    bool m_refreshing = false;
};

} // namespace kestrelon::gui
