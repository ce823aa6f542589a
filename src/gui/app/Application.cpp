/*
 * Sets up the process-wide Qt state and then drives the first start of the main window.
 * configure() belongs before run(), because widgets take their style and translated texts as they
 * are built. run() keeps the window on its own stack, shows splash and main window directly, and
 * leaves the session restore to a zero timer that fires inside app.exec().
 */
#include "gui/app/Application.h"

#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "gui/app/AboutBox.h"
#include "gui/app/MainWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

#include <clocale>

namespace kestrelon::gui {

namespace {

// The hint delay of the whole program.
class HintStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return Application::kHintDelayMs;
        if (hint == SH_ToolTip_FallAsleepDelay)
            return Application::kHintShownMs;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Hints stay up to a minute (Qt would hide them after about ten seconds).
class HintDuration final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // False hands the event on to its normal handling; only tool tips of widgets are taken
        // over here.
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString text = widget->toolTip();
        // A widget without a tip of its own is left to Qt, which offers the event to the parent
        // widget next.
        if (text.isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, widget, {}, Application::kHintShownMs);
        return true;
    }
};

} // namespace

QString Application::title()
{
    return QCoreApplication::translate("Application", kTitle);
}

bool Application::loadQtTranslations(QApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool loaded = false;
    for (const char* name : { "qtbase_ru", "qt_ru" }) {
        // installTranslator() takes no ownership, so app is the parent and a translator that found
        // no file is deleted at once.
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(name), folder)) {
            QApplication::installTranslator(translator);
            loaded = true;
        } else {
            delete translator;
        }
    }
    return loaded;
}

void Application::configure(QApplication& app)
{
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(new HintStyle);
    app.installEventFilter(new HintDuration(&app));
    QApplication::setApplicationName(QStringLiteral("kestrelon"));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setWindowIcon(QIcon(AboutBox::picture(64)));
    loadQtTranslations(app);
}

int Application::run(QApplication& app, const QString& historyToOpen)
{
    MainWindow window;
    window.workbench().historyCache = true; // histories opened again load from the binary cache
    auto* splash = new AboutBox(&window);
    splash->setModal(false);
    window.setSplash(splash);
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();
    window.applyLayout(); // as the window is first shown
    window.show();
    // The window is the timer's context and lives until exec() returns, so the captured reference
    // stays valid.
    QTimer::singleShot(0, &window, [&window, splash, historyToOpen] {
        window.restoreDesktop(); // as the window first becomes active
        splash->close();
        splash->deleteLater();
        window.setSplash(nullptr);
        if (historyToOpen.isEmpty())
            return;
        // Both sides are made absolute before comparing: "eur.txt" given in /data matches a
        // restored chart stored as "/data/eur.txt".
        const QString wanted = QFileInfo(historyToOpen).absoluteFilePath();
        for (const auto& chart : window.workbench().charts()) {
            if (QFileInfo(QString::fromStdString(chart->historyFileName)).absoluteFilePath() == wanted)
                return;
        }
        window.openHistory(historyToOpen);
    });
    return app.exec();
}

} // namespace kestrelon::gui
