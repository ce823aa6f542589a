#pragma once
// The monitor's picture control: keeps the retained image of the equity graph and only blits it
// when painted. A resize asks the owner to redraw (FormResize: the bitmap takes the control's
// size). Its pop-up menu holds the copy action.

#include <QImage>
#include <QWidget>

class QAction;

namespace kestrelon::gui {

class GraphView final : public QWidget {
    Q_OBJECT
public:
    explicit GraphView(QWidget* parent = nullptr);

    const QImage& image() const { return m_image; }
    void setImage(QImage image);
    void setCopyAction(QAction* action) { m_copyAction = action; }

Q_SIGNALS:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QImage m_image;
    QAction* m_copyAction = nullptr;
};

} // namespace kestrelon::gui
