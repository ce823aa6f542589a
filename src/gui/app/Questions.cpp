/*
 * Puts questions and errors to the user in modal boxes and turns the pressed button into an
 * Answer. Both question methods go through ask, which, like showError, hands the matter to the
 * asker when one is set and then builds no box.
 */
#include "gui/app/Questions.h"

namespace kestrelon::gui {

namespace {

QString shown(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

} // namespace

Answer Questions::ask(const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                      QMessageBox::StandardButton defaultButton, QWidget* over) const
{
    // The asker gets the text as written, with its "\r\n"; only the boxes get the converted copy.
    if (m_asker)
        return m_asker(title, text, buttons);
    QMessageBox box(QMessageBox::Question, title, shown(text), buttons, over != nullptr ? over : m_parent);
    box.setDefaultButton(defaultButton);
    box.setAccessibleName(title);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

Answer Questions::askYesNo(const QString& title, const QString& text, QWidget* over) const
{
    const Answer answer = ask(title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, over);
    // Anything but Yes counts as No, so an asker that returns Cancel cannot bring a third answer
    // to the caller.
    return answer == Answer::Yes ? Answer::Yes : Answer::No;
}

Answer Questions::askYesNoCancel(const QString& title, const QString& text) const
{
    return ask(title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, nullptr);
}

void Questions::showError(const QString& title, const QString& text, QWidget* over) const
{
    if (m_asker) {
        m_asker(title, text, QMessageBox::Ok);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, shown(text), QMessageBox::Ok, over != nullptr ? over : m_parent);
    box.exec();
}

} // namespace kestrelon::gui
