/*
 * Carries requests from trading-system operations to the user and to the chart's owner. Errors,
 * questions and file choices go to a sink if one is set, otherwise to a modal Qt box over
 * m_parent. Chart requests are passed to the owner's callbacks and dropped when none is set. Text
 * arrives as UTF-8 and is converted to QString only for Qt and the error sink; the other callbacks
 * get their arguments unchanged.
 */
#include "gui/editor/WidgetTradingSystemUi.h"

#include "gui/app/Application.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace kestrelon::gui {

namespace {

// Passes the length explicitly, since a string_view need not end in a null character.
QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString fileBoxFilter(std::string_view filter)
{
    // Windows form: caption|pattern|caption|pattern...
    const QStringList parts = fromUtf8(filter).split(QLatin1Char('|'));
    // Works through the parts in pairs: "Pascal Script|*.pas|Все файлы|*.*" gives "Pascal Script
    // (*.pas);;Все файлы (*.*)". Qt separates patterns by spaces, so *.pas;*.cpp becomes *.pas
    // *.cpp. A last caption without a pattern is dropped, and an empty filter gives an empty
    // string.
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '))
                       + QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

void WidgetTradingSystemUi::writeLog(std::string_view text)
{
    if (onWriteLog)
        onWriteLog(text);
}

void WidgetTradingSystemUi::appendToLastLogLine(std::string_view text)
{
    if (onAppendToLastLogLine)
        onAppendToLastLogLine(text);
}

void WidgetTradingSystemUi::showTradingSystem(std::string_view name, std::string_view fileName)
{
    if (onShowTradingSystem)
        onShowTradingSystem(name, fileName);
}

void WidgetTradingSystemUi::showError(std::string_view text)
{
    if (errorSink) {
        errorSink(fromUtf8(text));
        return;
    }
    QMessageBox::critical(m_parent, Application::title(), fromUtf8(text), QMessageBox::Ok);
}

bool WidgetTradingSystemUi::ask(const core::YesNoQuestion& question)
{
    if (askSink)
        return askSink(question);
    // Yes is the default button, so Enter agrees; any result other than Yes counts as a refusal.
    return QMessageBox::warning(m_parent, fromUtf8(question.title), fromUtf8(question.text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

std::optional<std::string> WidgetTradingSystemUi::chooseFile(const OpenFileRequest& request)
{
    if (fileSink)
        return fileSink(request);
    const QString chosen = QFileDialog::getOpenFileName(m_parent, fromUtf8(request.title), fromUtf8(request.folder),
                                                        fileBoxFilter(request.filter));
    // Qt returns an empty string when the box is cancelled; callers get nullopt instead of an
    // empty path.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

void WidgetTradingSystemUi::clearChart()
{
    if (onClearChart)
        onClearChart();
}

void WidgetTradingSystemUi::openEditor()
{
    if (onOpenEditor)
        onOpenEditor();
}

void WidgetTradingSystemUi::startLoop(bool chartJustCleared)
{
    if (onStartLoop)
        onStartLoop(chartJustCleared);
}

} // namespace kestrelon::gui
