#pragma once
// The trading-system operations' questions and boxes as windows: the error box with an OK button,
// the Yes/No box of AskSaveTS and the file-open box of acLoadTS. What touches the chart (log lines,
// the log frame's caption, "Очистить все", the editor, the loop) is handed to the functions the
// owner sets; unset, it is ignored. Tests replace the boxes with the sinks.

#include "core/script/TradingSystemFile.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace kestrelon::gui {

class WidgetTradingSystemUi : public core::TradingSystemUi {
public:
    explicit WidgetTradingSystemUi(QWidget* parent = nullptr) : m_parent(parent) { }
    void setParent(QWidget* parent) { m_parent = parent; }

    // Boxes (unset: a message box or file box is shown).
    std::function<void(const QString&)> errorSink;
    std::function<bool(const core::YesNoQuestion&)> askSink;
    std::function<std::optional<std::string>(const OpenFileRequest&)> fileSink;
    // The chart side (unset: nothing).
    std::function<void(std::string_view)> onWriteLog;
    std::function<void(std::string_view)> onAppendToLastLogLine;
    std::function<void(std::string_view name, std::string_view fileName)> onShowTradingSystem;
    std::function<void()> onClearChart;
    std::function<void()> onOpenEditor;
    std::function<void(bool chartJustCleared)> onStartLoop;

    void writeLog(std::string_view text) override;
    void appendToLastLogLine(std::string_view text) override;
    void showTradingSystem(std::string_view name, std::string_view fileName) override;
    void showError(std::string_view text) override;
    bool ask(const core::YesNoQuestion& question) override;
    std::optional<std::string> chooseFile(const OpenFileRequest& request) override;
    void clearChart() override;
    void openEditor() override;
    void startLoop(bool chartJustCleared) override;

private:
    QPointer<QWidget> m_parent;
};

// "Pascal Script|*.pas|Все файлы|*.*" as a Qt file-box filter.
QString fileBoxFilter(std::string_view filter);

} // namespace kestrelon::gui
