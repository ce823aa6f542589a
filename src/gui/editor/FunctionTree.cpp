/*
 * Shows what a script engine instance knows as a tree: attach() empties the widget and adds one
 * bold group after another, taking registered names from the instance's scope and the variables
 * and routines from the instance itself. The items belong to the tree through their parents, so
 * nothing here deletes them singly. The tree is a snapshot and does not follow later compilations;
 * the caller attaches the instance again to refresh it.
 */
#include "gui/editor/FunctionTree.h"

#include "engine/host/ScriptInstance.h"

#include <QHeaderView>

#include <map>
#include <string>
#include <vector>

namespace kestrelon::gui {

namespace {

QTreeWidgetItem* group(QTreeWidget& tree, const QString& caption)
{
    auto* item = new QTreeWidgetItem(&tree, QStringList { caption });
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    return item;
}

QTreeWidgetItem* leaf(QTreeWidgetItem* parent, const std::string& text, const std::string& hint = {})
{
    auto* item = new QTreeWidgetItem(parent, QStringList { QString::fromStdString(text) });
    if (!hint.empty())
        item->setToolTip(0, QString::fromStdString(hint));
    return item;
}

// Puts ", " before each part once the text has content: {"Integer", "String"} becomes "Integer,
// String", and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

} // namespace

FunctionTree::FunctionTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setAccessibleName(tr("Дерево функций и классов"));
    header()->setStretchLastSection(true);
}

void FunctionTree::attach(const engine::ScriptInstance& instance)
{
    // Deletes the items of the previous call, so repeated calls do not add the groups twice.
    clear();
    const engine::GlobalScope& scope = instance.scope();

    QTreeWidgetItem* classes = group(*this, tr("Классы"));
    for (const engine::TypeInfo* type : scope.classes())
        leaf(classes, type->name);

    QTreeWidgetItem* functions = group(*this, tr("Функции"));
    // Keyed by the category as the engine names it. The empty category keeps its empty key and
    // only its caption differs, so the lookup below still finds it.
    std::map<std::string, QTreeWidgetItem*> categories;
    for (const std::string& category : scope.categories())
        categories[category] = leaf(functions, category.empty() ? std::string("Прочие") : category);
    for (const engine::FunctionInfo* function : scope.functions()) {
        auto it = categories.find(function->category);
        // A function whose category is not in the scope's list goes directly under the functions
        // group instead of being lost.
        QTreeWidgetItem* parent = it != categories.end() ? it->second : functions;
        leaf(parent, function->declaration, function->description);
    }

    QTreeWidgetItem* types = group(*this, tr("Типы"));
    for (const engine::TypeInfo* type : scope.types())
        leaf(types, type->name);

    QTreeWidgetItem* constants = group(*this, tr("Константы"));
    for (const engine::ConstantInfo* constant : scope.constants())
        leaf(constants, constant->name + ": " + constant->typeName + " = " + constant->value.displayText());

    QTreeWidgetItem* variables = group(*this, tr("Переменные"));
    for (const engine::VariableInfo& variable : instance.variables())
        leaf(variables, variable.name + ": " + variable.typeName);

    QTreeWidgetItem* routines = group(*this, tr("Процедуры и функции скрипта"));
    for (const engine::RoutineInfo& routine : instance.routines()) {
        // Builds a declaration from types alone, for example "function Max(Integer, Integer):
        // Integer"; a procedure has no result type at the end.
        std::string text = std::string(routine.isFunction ? "function " : "procedure ") + routine.name + "("
                           + joined(routine.parameterTypes) + ")";
        if (routine.isFunction)
            text += ": " + routine.resultType;
        leaf(routines, text);
    }

    // Everything is closed first and only the groups are opened again, so categories show but
    // their functions stay folded.
    collapseAll();
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setExpanded(true);
}

} // namespace kestrelon::gui
