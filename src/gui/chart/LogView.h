#pragma once
// The chart log: a read-only plain-text view of every line of a chart's trade log, each in its
// colour (highlighted program messages in blue). It keeps every line of a run, however long: the
// window shows exactly the lines kestrelon-cli run prints for the same files.
//
// sync() brings the view up to date with the log in one edit block: new lines are appended; a
// log that was cleared since (TradeLog::clears) is shown afresh; a last line that grew (" ОК!"
// after a loading step) is rewritten. The view follows the end unless the user scrolled up.

#include <QPlainTextEdit>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrelon::core {
class TradeLog;
}

namespace kestrelon::gui {

class LogView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    void sync(const core::TradeLog& log);
    // Every line shown, separated by "\n".
    QString text() const { return toPlainText(); }
    int lineCount() const;

private:
    void rebuild(const core::TradeLog& log);
    // Appends entries from..end; the first goes into the (empty) last block or a new one.
    enum class IntoLastLine { No, Yes };
    void append(const core::TradeLog& log, std::size_t from, IntoLastLine into);

    std::size_t m_shown = 0;
    std::uint64_t m_clears = 0;
    std::string m_lastLine; // the shown text of the last line, to notice a line that grew
};

} // namespace kestrelon::gui
