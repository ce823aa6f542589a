#pragma once
// The editor's tree of functions and classes ("Дерево функций и классов"): what a script of the
// chart's engine instance can name, from the engine's own registry and the compiled program —
// the classes, the functions grouped by their category, the types, the constants, the variables
// the program writes and the script's globals, and the script's own routines. Built anew whenever
// it is shown; expanded to its first level.

#include <QTreeWidget>

namespace kestrelon::engine {
class ScriptInstance;
}

namespace kestrelon::gui {

class FunctionTree final : public QTreeWidget {
    Q_OBJECT
public:
    explicit FunctionTree(QWidget* parent = nullptr);
    // Fills the tree from the instance (its scope and its compiled program).
    void attach(const engine::ScriptInstance& instance);
};

} // namespace kestrelon::gui
