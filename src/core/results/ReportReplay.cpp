/*
 * Plays a report sheet into a Dealer in one forward pass. Replay locates the header and the start
 * deposit, then walks the rows; a closing row triggers a search back to its opening, and the rows
 * between go to the dealer in sheet order. Each step returns a ReplayFailure or nullopt for
 * success, and only run turns a failure into a log line and an outcome. The entry points stop the
 * dealer and call goToFirst before the replay begins, because the deals build on the chart's
 * state.
 */
#include "core/results/ReportReplay.h"

#include "core/common/IniFile.h"
#include "core/common/NumberFormat.h"
#include "core/common/Rounding.h"
#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"

#include <cmath>
#include <optional>

namespace kestrelon::core {

namespace {

constexpr std::string_view kOpened = "Открыли позицию";
constexpr std::string_view kClose = "Закрыть позицию";
constexpr std::string_view kMessage = "Сообщение";
constexpr std::string_view kSwapOpen = "Swap Open at Rate ";
constexpr int kHeaderSearchRows = 100;
// Lots of a report are whole numbers far below this; larger values are damaged cells.
constexpr double kLargestLot = 1e12;

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A failed step of the replay: its message goes after "Ошибка при обработке строки N: ".
struct ReplayFailure {
    std::string message;
};

// Good for one run: the header row, the current row and the outcome are not reset. It keeps
// references, so the sheet, the dealer and the actions must outlive it.
class Replay {
public:
    Replay(const ReportSheet& sheet, Dealer& dealer, const ReportReplayActions& actions)
        : m_sheet(sheet), m_dealer(dealer), m_actions(actions)
    {
    }

    ReportReplayOutcome run();

private:
    std::optional<ReplayFailure> replayRows();
    std::optional<ReplayFailure> replayPosition(int closingRow);
    std::optional<ReplayFailure> replayRow(int row);
    std::optional<ReplayFailure> number(int row, int column, std::string_view what, double& out) const;
    void writeLog(const std::string& text) { m_dealer.writeLog(text, false, kLogBlack, true); }
    void writeSummary();

    const ReportSheet& m_sheet;
    Dealer& m_dealer;
    const ReportReplayActions& m_actions;
    // 0 means not found yet; rows count from 1, so no real row can be mistaken for it.
    int m_header = 0;
    int m_row = 0; // s, the current row
    ReportReplayOutcome m_outcome;
};

ReportReplayOutcome Replay::run()
{
    if (auto failure = replayRows()) {
        // m_row is the row the main loop stands on. A bad cell in the middle of a position is
        // therefore reported under its closing row, and a missing header as row 0.
        writeLog("Ошибка при обработке строки " + std::to_string(m_row) + ": " + failure->message);
        m_outcome.failedRow = m_row;
        return m_outcome;
    }
    writeSummary();
    if (m_actions.refreshMonitor)
        m_actions.refreshMonitor();
    m_outcome.completed = true;
    return m_outcome;
}

// Writes out only on success. NaN and infinity are refused as well as unreadable text, since one
// such value would spoil every account sum after it.
std::optional<ReplayFailure> Replay::number(int row, int column, std::string_view what, double& out) const
{
    const auto value = m_sheet.value(row, column);
    if (!value || !std::isfinite(*value))
        return ReplayFailure { "\"" + m_sheet.text(row, column) + "\" не является числом (" + std::string(what)
                               + ", столбец " + std::to_string(column) + ")" };
    out = *value;
    return std::nullopt;
}

std::optional<ReplayFailure> Replay::replayRows()
{
    // Needs no check against the sheet's length: cells outside the sheet read as empty text.
    for (int row = 1; row <= kHeaderSearchRows && m_header == 0; ++row) {
        if (trimmed(m_sheet.text(row, 1)) == "Дата")
            m_header = row;
    }
    if (m_header == 0)
        return ReplayFailure { "не найдена строка заголовка \"Дата\" в строках 1-100" };
    m_row = m_header + 1;

    m_outcome.periodStart = std::string(trimmed(m_sheet.text(m_row, 1)));
    double deposit = 0.0;
    if (auto failure = number(m_row, 8, "депозит", deposit))
        return failure;
    // Set before clearAll, so that the reset starts from the report's deposit. The log line comes
    // after clearAll, which would wipe it otherwise.
    m_dealer.desk().startAccount = formatFloat("0.##", deposit);
    // Without this skip the loop below would pay the same deposit in a second time through
    // changeAccount.
    if (contains(m_sheet.text(m_row, 5), kMessage))
        ++m_row; // the opening deposit is the start deposit
    if (m_actions.clearAll)
        m_actions.clearAll();
    writeLog("Стартовый депозит: " + m_dealer.desk().startAccount + "$");

    // The test stands at the end, so the first row is handled whatever its fifth cell holds. Past
    // the last row the cell reads as empty, which also ends the loop.
    do {
        const std::string& operation = m_sheet.text(m_row, 5);
        // Positions are replayed only from their closing rows, so one still open at the end of the
        // report leaves no trace in the statistics.
        if (contains(operation, kClose)) {
            if (auto failure = replayPosition(m_row))
                return failure;
        }
        if (contains(operation, kMessage)) {
            double amount = 0.0;
            if (auto failure = number(m_row, 6, "сумма", amount))
                return failure;
            m_dealer.changeAccount(amount);
        }
        ++m_row;
        // Called after the step forward: when row 5 is done, it receives 6.
        if (m_actions.progress)
            m_actions.progress(m_row, m_sheet.rowCount());
    } while (!m_sheet.text(m_row, 5).empty());
    // The loop stopped on the first row with no operation, so the last data row is one above.
    m_outcome.periodEnd = std::string(trimmed(m_sheet.text(m_row - 1, 1)));
    return std::nullopt;
}

std::optional<ReplayFailure> Replay::replayPosition(int closingRow)
{
    const std::string& instrument = m_sheet.text(closingRow, 2);
    int opening = 0;
    // Searches upwards, so that when an instrument was traded several times the close is paired
    // with its latest opening and not with an earlier, finished position.
    for (int row = closingRow - 1; row >= m_header && opening == 0; --row) {
        if (m_sheet.text(row, 2) == instrument && contains(m_sheet.text(row, 5), kOpened))
            opening = row;
    }
    if (opening == 0)
        return std::nullopt; // a close without its opening replays nothing
    // If EURUSD opens in row 12, GBPUSD has row 13 and EURUSD closes in row 14, this replays 12
    // and 14; row 13 waits for its own closing row.
    for (int row = opening; row <= closingRow; ++row) {
        if (m_sheet.text(row, 2) != instrument)
            continue;
        if (auto failure = replayRow(row))
            return failure;
    }
    return std::nullopt;
}

std::optional<ReplayFailure> Replay::replayRow(int row)
{
    const std::string note(trimmed(m_sheet.text(row, 9)));
    double lot = 0.0;
    if (auto failure = number(row, 3, "лот", lot))
        return failure;
    // Lots are signed, so the magnitude is tested, and before roundUp turns the value into a whole
    // number.
    if (std::abs(lot) > kLargestLot)
        return ReplayFailure { "лот " + m_sheet.text(row, 3) + " вне допустимых пределов" };

    const std::string& moment = m_sheet.text(row, 1);
    const DateTimeFormat& formats = m_dealer.desk().dates;
    // The cell is cut by position: characters 0 to 9 are the date, 11 to 15 the time, and anything
    // after that, such as seconds, is ignored.
    const auto date = formats.parseDate(std::string_view(moment).substr(0, 10));
    const DateTimeFormat minutes(formats.shortDateFormat(), "hh:mm");
    // The length check comes first because substr throws when its start lies beyond the end of the
    // text.
    const auto time = moment.size() > 11 ? minutes.parseTime(std::string_view(moment).substr(11, 5)) : std::nullopt;
    if (!date || !time)
        return ReplayFailure { "\"" + moment + "\" не является датой и временем" };

    double price = 0.0;
    if (contains(note, kSwapOpen)) {
        // 18 is the length of kSwapOpen, so a note starting with it is read from just after the
        // phrase: "Swap Open at Rate 1.0855" gives "1.0855". At most 20 characters are taken.
        const std::string_view rate = note.size() > 18 ? std::string_view(note).substr(18, 20) : std::string_view();
        const auto swapRate = parseReal(rate);
        if (!swapRate)
            return ReplayFailure { "\"" + std::string(rate) + "\" не является числом (цена в примечании)" };
        price = *swapRate;
    } else if (auto failure = number(row, 4, "цена", price)) {
        return failure;
    }

    // The broker's note is text only: a note that names a margin call is logged as one.
    const LotChangeReason reason = note.empty()                                    ? LotChangeReason::Script
                                   : note.find("MARGIN CALL") != std::string::npos ? LotChangeReason::MarginCall
                                                                                   : LotChangeReason::Noted;
    // Upper case is for the dealer only; replayPosition compares the instrument cells exactly as
    // written.
    const std::string pair = toUpperUtf8(m_sheet.text(row, 2));
    m_dealer.positions().apply(LotChange { roundUp(lot), pair, price, *time, *date, reason, note });
    auto& marks = m_dealer.chart().positionMarks();
    // back() on an empty list is undefined, so the mark is set only when there is one.
    if (!marks.empty())
        marks.back().closeCandle = 1;
    return std::nullopt;
}

void Replay::writeSummary()
{
    const Chart& chart = m_dealer.chart();
    const TradeStatistics& statistics = chart.trading.statistics;
    const auto money = [](double value) { return formatFloat("0.##", value); };
    // Built as one text with line breaks inside and passed to the log in a single call.
    writeLog("Итоговый депозит: " + money(chart.trading.account.account) + "$\r\n" + "Статистика за период с "
             + m_outcome.periodStart + " по " + m_outcome.periodEnd + ":\r\n"
             + "Всего сделок: " + intToStr(statistics.tradeCount) + ", перевес: " + intToStr(statistics.advantage)
             + "\r\n" + "Чистая прибыль: " + money(statistics.pipsProfit) + "п. " + money(statistics.usdProfit) + "$ "
             + money(statistics.percProfit) + "%\r\n" + "МИДД: " + money(statistics.usdMIDD)
             + "$ ДПФ: " + money(statistics.dpf) + " ПФ: " + money(statistics.pf));
}

} // namespace

ReportReplayOutcome replayReport(const ReportSheet& sheet, Dealer& dealer, const ReportReplayActions& actions)
{
    dealer.stopRun();
    if (actions.goToFirst)
        actions.goToFirst();
    return Replay(sheet, dealer, actions).run();
}

ReportReplayOutcome replayReportFile(const std::string& path, Dealer& dealer, const ReportReplayActions& actions)
{
    dealer.stopRun();
    if (actions.goToFirst)
        actions.goToFirst();
    // Read after the stop and the return to the start, so an unreadable file still leaves the
    // chart rewound.
    const auto sheet = readXlsFirstSheet(path, dealer.desk().dates);
    if (!sheet) {
        dealer.writeLog("Ошибка при обработке строки 0: " + sheet.error().message, false, kLogBlack, true);
        // The default outcome says it: not completed, failed row 0, empty period.
        return ReportReplayOutcome {};
    }
    return Replay(sheet.value(), dealer, actions).run();
}

} // namespace kestrelon::core
