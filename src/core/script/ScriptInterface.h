#pragma once
// The description of the script interface that the editor's help item "Интерфейс взаимодействия
// скрипта с платформой" opens as the file "Interface.txt": every constant with its type and value,
// every variable the program writes before a run (and which of them it reads back), and every
// function with its declaration and category, generated from the same tables the program adds to
// the script engine, so the description never drifts from what scripts see.

#include <string>

namespace kestrelon::core {

// UTF-8 text, lines separated by "\r\n" (the file is opened with the system's text viewer).
std::string scriptInterfaceText();

} // namespace kestrelon::core
