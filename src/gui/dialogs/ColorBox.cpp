/*
 * A combo box of colours whose items carry their number as item data, with a last entry that opens
 * the colour dialog. User choices pass through chosen() to setValue(), which selects the item,
 * stores the number and emits valueChanged only if it differs.
 */
#include "gui/dialogs/ColorBox.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

#include <array>

namespace kestrelon::gui {

namespace {

struct NamedColour {
    const char* name;
    std::int64_t value; // 0x00BBGGRR
};

// The standard colours of the settings files, in the order of the desktop's colour boxes.
constexpr std::array<NamedColour, 20> kColours { {
    { "Черный", 0x000000 },       { "Темно-красный", 0x000080 },  { "Зеленый", 0x008000 },
    { "Оливковый", 0x008080 },    { "Темно-синий", 0x800000 },    { "Фиолетовый", 0x800080 },
    { "Сине-зеленый", 0x808000 }, { "Серый", 0x808080 },          { "Серебристый", 0xC0C0C0 },
    { "Красный", 0x0000FF },      { "Салатовый", 0x00FF00 },      { "Желтый", 0x00FFFF },
    { "Синий", 0xFF0000 },        { "Розовый", 0xFF00FF },        { "Бирюзовый", 0xFFFF00 },
    { "Белый", 0xFFFFFF },        { "Светло-зеленый", 0xC0DCC0 }, { "Голубой", 0xF0CAA6 },
    { "Кремовый", 0xF0FBFF },     { "Фон подсказки", 0xE1FFFF },
} };

QIcon swatch(const QColor& colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // An outline reaches one pixel beyond the given size, so 15 by 11 frames the full 16 by 12
    // pixmap.
    painter.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

} // namespace

// Red is in the lowest byte: 0xF0CAA6 gives red 0xA6, green 0xCA and blue 0xF0. Higher bits are
// dropped.
QColor ColorBox::toColor(std::int64_t value)
{
    const auto v = static_cast<std::uint32_t>(value & 0xFFFFFF);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

std::int64_t ColorBox::fromColor(const QColor& c)
{
    return static_cast<std::int64_t>(c.red()) | (static_cast<std::int64_t>(c.green()) << 8)
           | (static_cast<std::int64_t>(c.blue()) << 16);
}

ColorBox::ColorBox(QWidget* parent) : QComboBox(parent)
{
    for (const NamedColour& colour : kColours)
        addColour(QString::fromUtf8(colour.name), colour.value);
    m_otherIndex = count();
    addItem(QStringLiteral("Другой..."));
    setCurrentIndex(0);
    // activated comes only from the user's choice, so setCurrentIndex() in setValue() does not
    // lead back here.
    connect(this, &QComboBox::activated, this, [this](int index) { chosen(index); });
}

int ColorBox::addColour(const QString& name, std::int64_t value)
{
    // Once the last entry exists, new colours go in before it: with 20 colours the new one takes
    // index 20 and the entry moves to 21.
    const int index = m_otherIndex < 0 ? count() : m_otherIndex;
    insertItem(index, swatch(toColor(value)), name, QVariant::fromValue<qlonglong>(value));
    if (m_otherIndex >= 0)
        ++m_otherIndex;
    return index;
}

int ColorBox::indexOfValue(std::int64_t value) const
{
    // The last entry has no data and would read as 0, the value of black, so it is skipped.
    for (int i = 0; i < count(); ++i)
        if (i != m_otherIndex && itemData(i).toLongLong() == value)
            return i;
    return -1;
}

std::int64_t ColorBox::value() const
{
    return m_value;
}

void ColorBox::setValue(std::int64_t value)
{
    int index = indexOfValue(value);
    // An unlisted value gets an item of its own, named by its RGB code: 0x563412 becomes
    // "#123456".
    if (index < 0)
        index = addColour(ColorBox::toColor(value).name(), value);
    {
        // The blocker's scope ends before valueChanged, which it would otherwise silence as well.
        const QSignalBlocker blocker(this);
        setCurrentIndex(index);
    }
    if (value != m_value) {
        m_value = value;
        Q_EMIT valueChanged(value);
    }
}

void ColorBox::chosen(int index)
{
    if (index == m_otherIndex) {
        const QColor colour = QColorDialog::getColor(toColor(m_value), this, QStringLiteral("Цвет"));
        if (!colour.isValid()) {
            // The value is unchanged, so this only moves the selection off the dialog entry and
            // emits nothing.
            setValue(m_value); // back to the current item
            return;
        }
        setValue(fromColor(colour));
        return;
    }
    setValue(itemData(index).toLongLong());
}

} // namespace kestrelon::gui
