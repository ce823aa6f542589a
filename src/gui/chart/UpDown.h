#pragma once
// An up-down control: two small arrow buttons beside an edit, holding a position within a range.
// A click moves the position by one within the range and emits clicked with the new position; a
// position set from code (setPosition) emits nothing.

#include <QWidget>

class QToolButton;

namespace kestrelon::gui {

class UpDown final : public QWidget {
    Q_OBJECT
public:
    UpDown(int minimum, int maximum, int position, QWidget* parent = nullptr);

    int position() const { return m_position; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void setPosition(int position);
    // The user's click: one step up (+1) or down (-1).
    void step(int direction);

Q_SIGNALS:
    void clicked(int position);

private:
    int m_minimum;
    int m_maximum;
    int m_position;
};

} // namespace kestrelon::gui
