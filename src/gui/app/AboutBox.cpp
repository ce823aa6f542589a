/*
 * Builds a small dialog from labels laid out in a grid on a coloured panel, with a button below
 * it, and paints the program's picture with QPainter instead of loading an image. The links are
 * ordinary labels: link() stores the target in a dynamic property and makes the dialog the label's
 * event filter. eventFilter() then uses that property both to recognise a link and to find what
 * open() must launch, so the property name has to be the same in both methods.
 */
#include "gui/app/AboutBox.h"

#include "core/common/ProgramVersion.h"
#include "core/results/ShellOpen.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kestrelon::gui {

namespace {

// clInfoBk, the information colour of the panel.
const QColor kInfoColour(255, 255, 225);

// The font comes in by value, so the caller's font stays as it is. It must be sized in points,
// since pointSizeF() gives -1 for a font sized in pixels. A 10 pt font with factor 2.4 becomes 24
// pt.
QFont scaled(QFont font, double factor, bool bold, bool underline = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

} // namespace

QPixmap AboutBox::picture(int size)
{
    // A candle chart rising on a green field, with the kestrel's wing above it.
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content; the transparent fill also keeps the area outside the
    // rounded corners clear.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 32 x 32 grid. A size of 96 gives a unit of 3, so the first
    // candle's wick runs from y 60 to y 84.
    const double unit = size / 32.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 110, 60));
    painter.drawRoundedRect(QRectF(0, 0, size, size), 5 * unit, 5 * unit);
    const struct {
        double x, low, high, open, close;
    } candles[] = { { 6, 20, 28, 26, 22 }, { 12, 16, 25, 23, 18 }, { 18, 12, 21, 14, 19 }, { 24, 6, 16, 14, 8 } };
    for (const auto& c : candles) {
        painter.setPen(QPen(Qt::white, 1.2 * unit));
        painter.drawLine(QPointF(c.x * unit, c.low * unit), QPointF(c.x * unit, c.high * unit));
        painter.setPen(QPen(Qt::white, 0.8 * unit));
        // The values are y positions and y grows downwards, so close < open means a rising candle,
        // filled white. The third one (open 14, close 19) falls and takes the field's green,
        // leaving only its white outline visible.
        painter.setBrush(c.close < c.open ? QBrush(Qt::white) : QBrush(QColor(0, 110, 60)));
        const double top = std::min(c.open, c.close);
        painter.drawRect(QRectF((c.x - 2) * unit, top * unit, 4 * unit, std::abs(c.open - c.close) * unit));
    }
    // Two curves between the same end points, (3, 9) and (29, 4), enclose the wing; their
    // different control points give it its thickness.
    QPainterPath wing;
    wing.moveTo(3 * unit, 9 * unit);
    wing.quadTo(12 * unit, 2 * unit, 29 * unit, 4 * unit);
    wing.quadTo(16 * unit, 5 * unit, 3 * unit, 9 * unit);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 200, 60));
    painter.drawPath(wing);
    return pixmap;
}

// CustomizeWindowHint switches off the default window decorations, so only the title and the close
// button named here are asked for.
AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("О программе..."));
    setAccessibleName(windowTitle());

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    // A child widget does not paint its Window colour by itself; without this the palette set
    // below would not show.
    panel->setAutoFillBackground(true);
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, kInfoColour);
    colours.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(colours);

    auto* image = new QLabel(panel);
    image->setPixmap(picture(96));
    image->setAccessibleName(tr("Рисунок программы"));
    auto* name = new QLabel(QStringLiteral("Kestrelon"), panel);
    name->setFont(scaled(font(), 2.4, true, true));
    name->setStyleSheet(QStringLiteral("color: #008000"));
    // The line ends are replaced after tr(), because the text with \r\n is the key of the
    // translation lookup.
    auto* purpose = new QLabel(
        tr("Автоматизация\r\nторговли на\r\nвалютном\r\nрынке\r\nForex").replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
        panel);
    purpose->setFont(scaled(font(), 1.0, true));
    purpose->setStyleSheet(QStringLiteral("color: #000080"));
    auto* version = new QLabel(QString::fromStdString(core::programVersionText()), panel);
    version->setObjectName(QStringLiteral("Version"));
    version->setFont(scaled(font(), 1.0, true));
    auto* owner = new QLabel(tr("© Разработчики Kestrelon. Свободная программа для тестирования торговых систем."), panel);
    owner->setWordWrap(true);
    auto* mail = link(tr("Написать разработчикам: %1").arg(QString::fromLatin1(kMailAddress)),
                      QStringLiteral("mailto:") + QString::fromLatin1(kMailAddress));
    auto* rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    auto* components = new QLabel(tr("Использованы сторонние компоненты:"), panel);
    auto* qt = link(tr("- Qt (C) The Qt Company Ltd."), QString::fromLatin1(kComponentsSite));

    // The picture and the purpose span the three rows of name, version and owner; the middle
    // column takes the spare width. Adding the links here also moves them from the dialog to the
    // panel.
    auto* grid = new QGridLayout(panel);
    grid->addWidget(image, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(name, 0, 1);
    grid->addWidget(purpose, 0, 2, 3, 1, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(version, 1, 1);
    grid->addWidget(owner, 2, 1);
    grid->addWidget(mail, 3, 0, 1, 3);
    grid->addWidget(rule, 4, 0, 1, 3);
    grid->addWidget(components, 5, 0, 1, 3);
    grid->addWidget(qt, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setAccessibleName(ok->text());
    connect(ok, &QPushButton::clicked, this, [this] {
        if (parentWidget() != nullptr)
            parentWidget()->activateWindow();
        accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // 569 x 258 is the least size; a longer translation or larger font can widen it. A hint of 600
    // x 240 gives 600 x 258.
    setFixedSize(std::max(569, sizeHint().width()), std::max(258, sizeHint().height()));
    // Must follow setFixedSize(), as rect() has to have the final size for the centring to be
    // right.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QLabel* AboutBox::link(const QString& text, const QString& target)
{
    auto* label = new QLabel(text, this);
    label->setFont(scaled(font(), 1.0, false, true));
    label->setStyleSheet(QStringLiteral("color: #0000ff"));
    label->setCursor(Qt::PointingHandCursor);
    label->setProperty("kestrelonTarget", target);
    label->setAccessibleName(text);
    label->installEventFilter(this);
    return label;
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (label == nullptr || !label->property("kestrelonTarget").isValid())
        return QDialog::eventFilter(watched, event);
    // Enter and Leave only change the font and still reach the base class; a release is consumed
    // here once the target has been handed to open().
    switch (event->type()) {
    case QEvent::Enter: label->setFont(scaled(font(), 1.0, true, true)); break;
    case QEvent::Leave: label->setFont(scaled(font(), 1.0, false, true)); break;
    case QEvent::MouseButtonRelease: open(label->property("kestrelonTarget").toString()); return true;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::open(const QString& target)
{
    core::DesktopOpener opener;
    (void)opener.open(target.toStdString()); // a failure is ignored
}

} // namespace kestrelon::gui
