/*
 * Starts the program: a lone --version and the render command are handled first and return before
 * the QApplication here is created; otherwise the windowed application runs with the first
 * argument, if there is one.
 */
#include "core/common/ProgramVersion.h"
#include "gui/app/Application.h"
#include "gui/app/SessionEnd.h"
#include "gui/render/RenderCommand.h"

#include <QApplication>

#include <iostream>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << kestrelon::core::versionLine("kestrelon") << "\n";
        return 0;
    }
    if (kestrelon::gui::isRenderCommand(argc, argv))
        return kestrelon::gui::runRenderCommand(argc, argv);
    QApplication app(argc, argv);
    kestrelon::gui::Application::configure(app);
    // Needs app to exist, as the signal notifier becomes its child.
    kestrelon::gui::closeWindowsOnTerminate(app);
    const QStringList args = app.arguments();
    return kestrelon::gui::Application::run(app, args.size() > 1 ? args.at(1) : QString());
}
