#include "gui/app/MainWindow.h"
#include "gui/render/RenderCommand.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (kestrelon::gui::isRenderCommand(argc, argv))
        return kestrelon::gui::runRenderCommand(argc, argv);
    QApplication app(argc, argv);
    kestrelon::gui::MainWindow window;
    window.show();
    const QStringList args = app.arguments();
    if (args.size() > 1)
        window.openHistory(args.at(1));
    return app.exec();
}
