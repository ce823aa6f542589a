#include "gui/chart/ChartCanvas.h"

#include "core/history/Chart.h"
#include "core/layout/ChartScene.h"
#include "gui/render/ChartRenderer.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace kestrelon::gui {

namespace {

constexpr int kFrameMs = 16;

} // namespace

// The image control: blits the retained picture and hands the mouse and its size to the canvas.
class ChartPicture final : public QWidget {
public:
    explicit ChartPicture(ChartCanvas& canvas) : QWidget(&canvas), m_canvas(canvas)
    {
        setObjectName(QStringLiteral("Image"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setMinimumSize(60, 40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_canvas.m_dirty)
            m_canvas.repaintNow();
        QPainter painter(this);
        painter.drawImage(0, 0, m_canvas.m_image);
    }
    void resizeEvent(QResizeEvent*) override { m_canvas.pictureResized(size()); }
    void mousePressEvent(QMouseEvent* event) override { m_canvas.mousePressed(event->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_canvas.mouseMoved(event->position().toPoint(), event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_canvas.mouseReleased(); }
    void leaveEvent(QEvent*) override { QToolTip::hideText(); }

private:
    ChartCanvas& m_canvas;
};

ChartCanvas::ChartCanvas(core::Chart& chart, QWidget* parent) : QWidget(parent), m_chart(chart), m_view(chart)
{
    m_picture = new ChartPicture(*this);
    m_picture->setAccessibleName(tr("График истории"));
    m_vertScroll = new QScrollBar(Qt::Vertical, this);
    m_vertScroll->setObjectName(QStringLiteral("VertScroll"));
    m_vertScroll->setAccessibleName(tr("Прокрутка по вертикали"));
    m_horzScroll = new QScrollBar(Qt::Horizontal, this);
    m_horzScroll->setObjectName(QStringLiteral("HorzScroll"));
    m_horzScroll->setAccessibleName(tr("Прокрутка по горизонтали"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_picture, 0, 0);
    layout->addWidget(m_vertScroll, 0, 1);
    layout->addWidget(m_horzScroll, 1, 0);

    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &ChartCanvas::repaintNow);
    m_sinceRedraw.start();

    core::ChartView::Hooks hooks;
    hooks.repaint = [this] { requestRepaint(); };
    hooks.controlsChanged = [this] {
        syncScrollBars();
        Q_EMIT controlsChanged();
    };
    hooks.error = [this](const std::string& message) { Q_EMIT errorRaised(QString::fromStdString(message)); };
    m_view.setHooks(std::move(hooks));

    // A user's scroll goes to the view, which raises the bar's handler; positions set by the view
    // come back through controlsChanged with the bars' signals ignored.
    connect(m_horzScroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncing)
            m_view.setHorzScroll(value);
    });
    connect(m_vertScroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncing)
            m_view.setVertScroll(value);
    });
    syncScrollBars();
}

ChartCanvas::~ChartCanvas()
{
    m_view.setHooks({});
}

QWidget* ChartCanvas::pictureWidget() const
{
    return m_picture;
}

void ChartCanvas::syncScrollBars()
{
    m_syncing = true;
    const core::ScrollRange& horz = m_view.horzScroll();
    m_horzScroll->setRange(horz.minimum, std::max(horz.minimum, horz.maximum));
    m_horzScroll->setValue(horz.position);
    m_horzScroll->setPageStep(10);
    const core::ScrollRange& vert = m_view.vertScroll();
    m_vertScroll->setRange(vert.minimum, std::max(vert.minimum, vert.maximum));
    m_vertScroll->setValue(vert.position);
    m_vertScroll->setPageStep(10);
    m_syncing = false;
}

void ChartCanvas::setBackground(std::int64_t colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    requestRepaint();
}

void ChartCanvas::detach()
{
    m_detached = true;
    m_frameTimer.stop();
    m_view.setHooks({});
    m_dirty = false;
}

void ChartCanvas::requestRepaint()
{
    if (m_detached)
        return;
    m_dirty = true;
    if (m_frameTimer.isActive())
        return;
    const qint64 elapsed = m_sinceRedraw.elapsed();
    m_frameTimer.start(elapsed >= kFrameMs ? 0 : static_cast<int>(kFrameMs - elapsed));
}

void ChartCanvas::repaintNow()
{
    m_frameTimer.stop();
    if (m_detached)
        return;
    const QSize size = m_picture->size();
    const core::Result<core::ChartLayout> layout = m_view.calcLayout();
    if (!layout) {
        ChartRenderer::paintBackground(size.width(), size.height(), m_background, m_image);
    } else {
        core::ChartSceneOptions options;
        options.background = m_background;
        options.dates = m_dates;
        ChartRenderer::repaint(m_chart, *layout, options, m_image);
    }
    m_dirty = false;
    ++m_redraws;
    m_sinceRedraw.restart();
    m_picture->update();
}

const QImage& ChartCanvas::picture()
{
    if (!m_detached && (m_dirty || m_image.size() != m_picture->size()))
        repaintNow();
    return m_image;
}

void ChartCanvas::historyLoaded()
{
    if (m_detached)
        return;
    // A chart that had no candles gets the scroll position of the last candle from the loader
    // (it keeps the distance to the end, 0 for a fresh chart), from which positioning cannot bring
    // that candle to the middle: a first load starts the view from the beginning, so the
    // positioning that follows centres the current candle. The auto-correction toggle of a new
    // chart window starts up; a restored chart has its own from the desktop.
    const bool fresh = m_view.horzScroll().maximum <= 1 && m_chart.window.horzScroll >= m_chart.cnt();
    if (fresh)
        m_chart.window.vertAutoCorrect = false;
    m_view.reload();
    if (fresh)
        m_view.setHorzScroll(1);
    requestRepaint();
}

void ChartCanvas::pictureResized(QSize size)
{
    if (m_detached)
        return;
    m_view.resize(size.width(), size.height());
    m_dirty = true;
}

void ChartCanvas::mousePressed(QPoint point)
{
    if (m_detached)
        return;
    QToolTip::hideText();
    m_view.mouseDown(point.x(), point.y());
}

void ChartCanvas::mouseMoved(QPoint point, QPoint global)
{
    if (!m_current || m_detached)
        return;
    const core::ChartView::Readout readout = m_view.mouseMove(point.x(), point.y(), m_dates);
    if (m_view.dragging())
        return;
    if (!readout.hint) {
        QToolTip::hideText();
        m_picture->setToolTip({});
        return;
    }
    const QString text = QString::fromStdString(readout.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_picture->setToolTip(text);
    // Another candle hides the hint and shows it again at the mouse; within the same candle only
    // the text changes.
    if (readout.reshow || !QToolTip::isVisible()) {
        QToolTip::hideText();
        m_hintPoint = global;
        if (readout.reshow)
            Q_EMIT hoveredCandle(readout.candle);
    }
    QToolTip::showText(m_hintPoint, text, m_picture);
}

void ChartCanvas::mouseReleased()
{
    m_view.mouseUp();
}

} // namespace kestrelon::gui
