#pragma once
// The candle chart of one chart window: the retained picture with the vertical scroll bar
// (VertScroll) at its right and the horizontal one (HorzScroll) below it.
//
// The view controls live in a core::ChartView (scale, step, compression, auto-correction, the two
// scroll positions); the bars mirror it and hand the user's moves to it, so a position set from
// code raises the same handlers as a user's scroll. The picture is redrawn in full from the
// renderer into a retained image, at most once per frame: every RepaintCandles request marks it
// dirty and schedules one redraw on the event loop (immediately when the last redraw is older than
// a frame); paintEvent only blits the image. So a run loop that asks for a redraw per candle costs
// one redraw per frame, and one that asks only at its end ("VisualLoop" 0) one redraw in all.
//
// Mouse: only the current chart (setCurrent) shows the readout hint and pans; any button drags.

#include "core/common/OleDate.h"
#include "core/layout/ChartView.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QScrollBar;

namespace kestrelon::core {
class Chart;
}

namespace kestrelon::gui {

class ChartPicture;

class ChartCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit ChartCanvas(core::Chart& chart, QWidget* parent = nullptr);
    ~ChartCanvas() override;

    core::ChartView& view() { return m_view; }
    const core::Chart& chart() const { return m_chart; }
    // The retained picture (what the clipboard copy takes), redrawn first if it is dirty.
    const QImage& picture();
    QWidget* pictureWidget() const;
    QScrollBar* vertScroll() const { return m_vertScroll; }
    QScrollBar* horzScroll() const { return m_horzScroll; }

    // InfoBkColor and the date formats of the labels and the readout.
    void setBackground(std::int64_t colour);
    void setDateFormat(const core::DateTimeFormat& dates) { m_dates = dates; }
    // Whether the window shows (the picture is drawn only then) and whether its chart is current.
    void setCurrent(bool current) { m_current = current; }
    bool isCurrent() const { return m_current; }

    // RepaintCandles: the picture is redrawn on the next frame.
    void requestRepaint();
    // The redraw at once (the coalesced request runs this).
    void repaintNow();
    // PositionChart of the chart's view.
    void positionChart(bool stepOne, bool toCurrent)
    {
        if (!m_detached)
            m_view.positionChart(stepOne, toCurrent);
    }
    // After a history load: the view takes the chart's scroll and step positions again (a first
    // load into an empty chart starts from the first candle).
    void historyLoaded();
    int redrawCount() const { return m_redraws; }
    // A redraw is waiting for the next frame.
    bool redrawPending() const { return m_frameTimer.isActive(); }
    // The chart is about to be destroyed: nothing is drawn or read from it any more.
    void detach();
    bool detached() const { return m_detached; }

Q_SIGNALS:
    void hoveredCandle(int candle);
    // A view control changed its value (the toolbar shows them).
    void controlsChanged();
    // An operation was abandoned; the message is shown to the user.
    void errorRaised(const QString& message);

private:
    friend class ChartPicture;
    void syncScrollBars();
    void pictureResized(QSize size);
    void mousePressed(QPoint point);
    void mouseMoved(QPoint point, QPoint global);
    void mouseReleased();

    core::Chart& m_chart;
    core::ChartView m_view;
    core::DateTimeFormat m_dates;
    std::int64_t m_background = 0xE1FFFF;
    ChartPicture* m_picture = nullptr;
    QScrollBar* m_vertScroll = nullptr;
    QScrollBar* m_horzScroll = nullptr;
    QImage m_image;
    QPoint m_hintPoint;
    QTimer m_frameTimer;
    QElapsedTimer m_sinceRedraw;
    bool m_dirty = true;
    bool m_current = true;
    bool m_syncing = false;
    bool m_detached = false;
    int m_redraws = 0;
};

} // namespace kestrelon::gui
