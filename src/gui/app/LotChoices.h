#pragma once
// The items of the LotParam box: fixed lots from 1000 to 10000000 and multiples of the deposit
// ("Дх1" ... "Дх500"), 60 items in the order the box offers them.

#include <QStringList>

namespace kestrelon::gui {

QStringList lotChoices();

} // namespace kestrelon::gui
