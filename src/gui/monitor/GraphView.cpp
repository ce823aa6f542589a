/*
 * Shows a retained picture: setImage swaps it and schedules a repaint, and painting copies it
 * unscaled to the top left corner over the window colour.
 */
#include "gui/monitor/GraphView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace kestrelon::gui {

GraphView::GraphView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image"));
    setAccessibleName(tr("График доходности"));
    // paintEvent fills the whole rectangle itself, so Qt can skip erasing the background; a
    // paintEvent that left pixels out would show stale ones.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void GraphView::setImage(QImage image)
{
    m_image = std::move(image);
    update();
}

void GraphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.drawImage(0, 0, m_image);
}

void GraphView::resizeEvent(QResizeEvent*)
{
    Q_EMIT resized();
}

void GraphView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_copyAction)
        return;
    QMenu menu(this);
    menu.addAction(m_copyAction);
    menu.exec(event->globalPos());
}

} // namespace kestrelon::gui
