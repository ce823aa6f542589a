/*
 * Keeps an integer within a fixed range and lets two stacked arrow buttons move it. Both buttons
 * go through step(), which reports real changes only; the minimum must not exceed the maximum.
 */
#include "gui/chart/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrelon::gui {

UpDown::UpDown(int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_position(std::clamp(position, minimum, maximum))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order puts the up arrow on top. Auto-repeat makes a held button emit clicked repeatedly,
    // one step each time.
    for (const int direction : { 1, -1 }) {
        auto* button = new QToolButton(this);
        button->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(direction > 0 ? tr("Больше") : tr("Меньше"));
        connect(button, &QToolButton::clicked, this, [this, direction] { step(direction); });
        layout->addWidget(button);
    }
}

void UpDown::setPosition(int position)
{
    m_position = std::clamp(position, m_minimum, m_maximum);
}

void UpDown::step(int direction)
{
    // At 10 in a range of 0 to 10, a step up clamps back to 10 and emits nothing.
    const int next = std::clamp(m_position + direction, m_minimum, m_maximum);
    if (next == m_position)
        return;
    m_position = next;
    Q_EMIT clicked(m_position);
}

} // namespace kestrelon::gui
