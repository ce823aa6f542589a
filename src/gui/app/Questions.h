#pragma once
// The program's message boxes: a question with its title, text and buttons, answered by the user.
// Texts are the program's own; a "\r\n" in a text is a line break. Tests put an asker in place of
// the boxes and answer (and record) the questions themselves.

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace kestrelon::gui {

enum class Answer { Yes, No, Cancel };

class Questions {
public:
    using Asker = std::function<Answer(const QString& title, const QString& text, QMessageBox::StandardButtons buttons)>;

    explicit Questions(QWidget* parent) : m_parent(parent) { }

    // A box is centred on over when it is given (the window the user works in), else on the
    // parent the questions were made with.
    Answer askYesNo(const QString& title, const QString& text, QWidget* over = nullptr) const;
    Answer askYesNoCancel(const QString& title, const QString& text) const;
    // The platform's error box ("Ошибка") with one OK button.
    void showError(const QString& title, const QString& text, QWidget* over = nullptr) const;

    void setAsker(Asker asker) { m_asker = std::move(asker); }
    bool answeredByAsker() const { return static_cast<bool>(m_asker); }

private:
    Answer ask(const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
               QMessageBox::StandardButton defaultButton, QWidget* over) const;

    QWidget* m_parent;
    Asker m_asker;
};

} // namespace kestrelon::gui
