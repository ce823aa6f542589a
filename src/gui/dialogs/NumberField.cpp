/*
 * Line edits and grid cells that accept a restricted set of characters, with numberPattern() as
 * the shared source of both validators. A field's leave rule is a plain text-to-text function run
 * on editingFinished; emptyBecomes() and belowOneBecomesOne() build the common ones.
 */
#include "gui/dialogs/NumberField.h"

#include <QRegularExpressionValidator>

namespace kestrelon::gui {

QString numberPattern(NumberChars chars)
{
    switch (chars) {
    case NumberChars::Digits: return QStringLiteral("[0-9]*");
    case NumberChars::Signed: return QStringLiteral("[0-9.\\-]*");
    case NumberChars::Decimal: return QStringLiteral("[0-9.]*");
    }
    return QStringLiteral("[0-9]*");
}

NumberField::NumberField(NumberChars chars, int maxLength, QWidget* parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(numberPattern(chars)), this));
    if (maxLength > 0)
        setMaxLength(maxLength);
    connect(this, &QLineEdit::editingFinished, this, &NumberField::applyLeaveRule);
}

void NumberField::applyLeaveRule()
{
    if (!m_rule)
        return;
    const QString replaced = m_rule(text());
    // setText() does not emit textEdited, so it is emitted by hand to let listeners for user edits
    // see the replacement.
    if (replaced != text()) {
        setText(replaced);
        Q_EMIT textEdited(replaced);
    }
}

NumberField::LeaveRule NumberField::emptyBecomes(const QString& fallback)
{
    return [fallback](const QString& text) { return text.trimmed().isEmpty() ? fallback : text; };
}

NumberField::LeaveRule NumberField::belowOneBecomesOne()
{
    // Compares as text, not as a number: "007" becomes "1", while "10" stays.
    return [](const QString& text) { return text < QStringLiteral("1") ? QStringLiteral("1") : text; };
}

QWidget* CellFilter::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(numberPattern(m_chars)), line));
    return editor;
}

} // namespace kestrelon::gui
