#pragma once
// The number fields of the settings and profile dialogs: a line edit that lets through only the
// characters its kind allows (digits; digits, "-" and "."), with an optional length limit, and a
// rule applied when the field is left (focus out or Enter) that replaces an empty or invalid text.
// CellFilter gives a grid's cells the same key filter.

#include <QLineEdit>
#include <QStyledItemDelegate>

#include <functional>

namespace kestrelon::gui {

enum class NumberChars { Digits, Signed /* digits, "-" and "." */, Decimal /* digits and "." */ };

class NumberField final : public QLineEdit {
    Q_OBJECT
public:
    using LeaveRule = std::function<QString(const QString&)>;
    NumberField(NumberChars chars, int maxLength = 0, QWidget* parent = nullptr);
    void setLeaveRule(LeaveRule rule) { m_rule = std::move(rule); }
    // The leave rule applied now (as leaving the field does).
    void applyLeaveRule();

    // The usual rule: an empty text becomes the default.
    static LeaveRule emptyBecomes(const QString& fallback);
    // Widths and scales: a text that sorts before "1" (empty or "0...") becomes "1".
    static LeaveRule belowOneBecomesOne();

private:
    LeaveRule m_rule;
};

class CellFilter final : public QStyledItemDelegate {
    Q_OBJECT
public:
    CellFilter(NumberChars chars, QObject* parent = nullptr) : QStyledItemDelegate(parent), m_chars(chars) { }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    NumberChars m_chars;
};

QString numberPattern(NumberChars chars);

} // namespace kestrelon::gui
