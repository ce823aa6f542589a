#include "gui/app/SessionEnd.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrelon::gui {

namespace {

// The handler may only write to a descriptor; the notifier reads it in the event loop.
int g_signalPipe[2] = { -1, -1 };
volatile std::sig_atomic_t g_terminating = 0;

void onTerminate(int)
{
    if (g_terminating)
        _exit(128 + SIGTERM);
    g_terminating = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

} // namespace

void closeWindowsOnTerminate(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        notifier->setEnabled(false);
        // The main window's exit sequence stores the desktop with every chart and closes the rest;
        // closing the chart windows first would close their charts before they are stored.
        QWidget* main = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("MainForm"))
                main = window;
        }
        if (main != nullptr)
            main->close();
        else
            QApplication::closeAllWindows();
        g_terminating = 0;
        notifier->setEnabled(true);
    });
    struct sigaction action { };
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace kestrelon::gui
