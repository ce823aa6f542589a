/*
 * Builds the list in value order, fixed amounts before deposit multiples: 27 amounts by decade and
 * 10 millions, then 10 multiples up to 10, 9 tens and 4 hundreds, which makes the 60 items.
 */
#include "gui/app/LotChoices.h"

namespace kestrelon::gui {

QStringList lotChoices()
{
    QStringList items;
    // 1000..9000, 10000..90000, 100000..900000 by their decade; then 1000000..10000000.
    for (long long decade = 1000; decade <= 100000; decade *= 10) {
        for (int i = 1; i <= 9; ++i)
            items << QString::number(decade * i);
    }
    for (int i = 1; i <= 10; ++i)
        items << QString::number(1000000LL * i);
    const QString multiple = QStringLiteral("Дх%1");
    for (int i = 1; i <= 10; ++i)
        items << multiple.arg(i);
    for (int i = 20; i <= 100; i += 10)
        items << multiple.arg(i);
    for (int i = 200; i <= 500; i += 100)
        items << multiple.arg(i);
    return items;
}

} // namespace kestrelon::gui
