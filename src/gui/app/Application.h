#pragma once
// The program's entry sequence. configure() makes the settings that hold for the whole run: "."
// as the decimal separator of the C library whatever the desktop's locale (QApplication adopts the
// user's locale, whose decimal comma would change how numbers are read and written), the hint
// timing (shown after 10 ms, kept up to 60 s), the application title, and Qt's own Russian texts
// for the standard buttons and dialogs (Debian's qt6-translations-l10n).
//
// run() then does the start: the main window is created, the about box shown at once as the splash
// screen, the main window shown; on the first turn of the event loop the layout of the INI file is
// applied and the charts of the last session are restored (the splash stays up until then), and a
// history named on the command line is opened unless a restored chart shows it already.

#include <QString>

class QApplication;

namespace kestrelon::gui {

class Application {
public:
    static constexpr const char* kTitle = "Автоматизация торговли на FOREX";
    static constexpr int kHintDelayMs = 10;
    static constexpr int kHintShownMs = 60000;

    // The application title (the title of the program's error boxes), translated.
    static QString title();
    static void configure(QApplication& app);
    // Loads Qt's Russian translations; false when they are not installed.
    static bool loadQtTranslations(QApplication& app);
    static int run(QApplication& app, const QString& historyToOpen);
};

} // namespace kestrelon::gui
