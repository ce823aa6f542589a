#include "gui/app/MainWindow.h"

#include <QLabel>
#include <QStatusBar>

namespace kestrelon::gui {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kestrelon"));
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status);
    resize(1000, 120);
}

void MainWindow::openHistory(const QString& path)
{
    m_status->setText(path);
}

} // namespace kestrelon::gui
