#pragma once
// A colour box as the settings and profile dialogs use it: a list of the named standard colours,
// each with its swatch, plus "Другой..." which asks for any colour. The value is the platform
// colour value of the settings files, 0x00BBGGRR; a value that is none of the named colours is
// shown as an extra item of its own.

#include <QComboBox>

#include <cstdint>

namespace kestrelon::gui {

class ColorBox final : public QComboBox {
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent = nullptr);

    std::int64_t value() const;
    void setValue(std::int64_t value); // emits valueChanged when it changes

    static QColor toColor(std::int64_t value);      // 0x00BBGGRR -> QColor
    static std::int64_t fromColor(const QColor& c); // QColor -> 0x00BBGGRR

Q_SIGNALS:
    void valueChanged(std::int64_t value);

private:
    int indexOfValue(std::int64_t value) const;
    int addColour(const QString& name, std::int64_t value);
    void chosen(int index);

    std::int64_t m_value = 0;
    int m_otherIndex = -1;
};

} // namespace kestrelon::gui
