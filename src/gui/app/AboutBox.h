#pragma once
// The about box (TAboutBox, "О программе..."): the program's picture, name, purpose and version,
// the maker's line with a mail link, the third-party components with a link to their maker, and
// "OK". It stays on top and is centred on the screen; at start it is shown without waiting as the
// splash screen until the charts of the last session are restored.
//
// Links are opened by the desktop (xdg-open through the core's desktop opener); failures are
// ignored. The pointer over a link makes it bold and underlined; leaving it, underlined only.

#include <QDialog>

class QLabel;

namespace kestrelon::gui {

class AboutBox final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kMailAddress = "kestrelon@users.noreply.example";
    static constexpr const char* kComponentsSite = "https://www.qt.io";

    explicit AboutBox(QWidget* parent = nullptr);

    // The program's picture (also the windows' icon).
    static QPixmap picture(int size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* link(const QString& text, const QString& target);
    static void open(const QString& target);
};

} // namespace kestrelon::gui
