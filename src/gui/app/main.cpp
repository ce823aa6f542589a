#include "gui/app/Application.h"
#include "gui/render/RenderCommand.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (kestrelon::gui::isRenderCommand(argc, argv))
        return kestrelon::gui::runRenderCommand(argc, argv);
    QApplication app(argc, argv);
    kestrelon::gui::Application::configure(app);
    const QStringList args = app.arguments();
    return kestrelon::gui::Application::run(app, args.size() > 1 ? args.at(1) : QString());
}
