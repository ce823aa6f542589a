#pragma once
// The workbench's main window. It will own the actions, toolbars and the workbench state; for now it
// shows the program's title and the history it was started with.

#include <QMainWindow>

class QLabel;

namespace kestrelon::gui {

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    void openHistory(const QString& path);

private:
    QLabel* m_status = nullptr;
};

} // namespace kestrelon::gui
