/*
 * Reads the first worksheet of an .xls file into a grid of cells counted from 1. The parsing by
 * freexl runs in a forked child process, so a crash or an endless loop there becomes an error for
 * the caller. The child packs its cells or its error into bytes, runIsolated collects them from a
 * pipe within limits of time and size, and the parent checks and unpacks them into a new sheet.
 * The packing and unpacking functions must agree on the order and width of every field.
 */
#include "core/results/ReportSheet.h"

#include "core/common/NumberFormat.h"

#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kestrelon::core {

namespace {

// Stands for any cell outside the grid. Its address serves as a marker too: encodeAnswer
// recognises the end of a row by it, so cell() must return this very object.
const ReportCell kEmptyCell {};

// Lets a unique_ptr close the freexl handle on every return path; a null handle is not passed to
// it.
struct HandleCloser {
    void operator()(const void* handle) const { freexl_close(handle); }
};
using XlsHandle = std::unique_ptr<const void, HandleCloser>;

Error xlsError(const std::string& path, std::string_view what, int code)
{
    return makeError("report.xls",
                     "Не удалось прочитать отчет " + path + ": " + std::string(what) + " (код freexl "
                         + std::to_string(code) + ")",
                     path);
}

Error isolationError(std::string message)
{
    return makeError("report.isolated", std::move(message));
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as freexl gives dates and times.
std::optional<double> isoMoment(std::string_view text)
{
    // Sum of the date part and the time part; a time alone is added to 0.
    double moment = 0.0;
    std::string_view time = text;
    // The hyphen at position 4 tells a date from a bare time, which has only 8 characters.
    if (text.size() >= 10 && text[4] == '-') {
        const auto year = parseInteger(text.substr(0, 4));
        const auto month = parseInteger(text.substr(5, 2));
        const auto day = parseInteger(text.substr(8, 2));
        if (!year || !month || !day)
            return std::nullopt;
        const auto date = encodeDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
        if (!date)
            return std::nullopt;
        moment = *date;
        // Skips the date and the separator at position 10. A date alone leaves this empty, or the
        // clock block would try to read the date's own digits.
        time = text.size() > 11 ? text.substr(11) : std::string_view();
    }
    if (time.size() >= 8) {
        const auto hour = parseInteger(time.substr(0, 2));
        const auto minute = parseInteger(time.substr(3, 2));
        const auto second = parseInteger(time.substr(6, 2));
        if (!hour || !minute || !second)
            return std::nullopt;
        const auto clock = encodeTime(static_cast<int>(*hour), static_cast<int>(*minute), static_cast<int>(*second));
        if (!clock)
            return std::nullopt;
        moment += *clock;
    }
    return moment;
}

// Gives each cell the text to show and, where it has one, a number. freexl's text is copied into
// the cell, so the result does not depend on the open file.
ReportCell cellFrom(const FreeXL_CellValue& value, const DateTimeFormat& dates)
{
    switch (value.type) {
    case FREEXL_CELL_INT: return { intToStr(value.value.int_value), static_cast<double>(value.value.int_value) };
    case FREEXL_CELL_DOUBLE: return { floatToStr(value.value.double_value), value.value.double_value };
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return { value.value.text_value ? value.value.text_value : "", std::nullopt };
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        const std::string iso = value.value.text_value ? value.value.text_value : "";
        const auto moment = isoMoment(iso);
        // A moment that does not read keeps freexl's own text and gets no number.
        if (!moment)
            return { iso, std::nullopt };
        if (value.type == FREEXL_CELL_DATE)
            return { dates.formatDate(*moment), moment };
        if (value.type == FREEXL_CELL_TIME)
            return { DateTimeFormat::format("hh:mm", *moment), moment };
        // Date, one space and hh:mm: the layout that the report replay cuts by position. Seconds
        // are dropped from the text but stay in the number.
        return { dates.formatDate(*moment) + " " + DateTimeFormat::format("hh:mm", *moment), moment };
    }
    default: return {};
    }
}

} // namespace

// Rows may differ in length, so the column is checked against its own row. The reference can
// dangle after a later setCell, which may resize the storage.
const ReportCell& ReportSheet::cell(int row, int column) const
{
    if (row < 1 || column < 1 || row > rowCount())
        return kEmptyCell;
    const auto& cells = m_rows[static_cast<std::size_t>(row - 1)];
    if (column > static_cast<int>(cells.size()))
        return kEmptyCell;
    return cells[static_cast<std::size_t>(column - 1)];
}

std::optional<double> ReportSheet::value(int row, int column) const
{
    const ReportCell& found = cell(row, column);
    if (found.number)
        return found.number;
    // Cells without a stored number are parsed at each request, so digits kept as text still count
    // as a value.
    return parseReal(found.text);
}

// Grows the grid as needed: setting row 3, column 2 of an empty sheet makes rows 1 and 2 without
// cells and gives row 3 an empty first cell. Positions below 1 are ignored.
void ReportSheet::setCell(int row, int column, ReportCell value)
{
    if (row < 1 || column < 1)
        return;
    if (row > rowCount())
        m_rows.resize(static_cast<std::size_t>(row));
    auto& cells = m_rows[static_cast<std::size_t>(row - 1)];
    if (column > static_cast<int>(cells.size()))
        cells.resize(static_cast<std::size_t>(column));
    cells[static_cast<std::size_t>(column - 1)] = std::move(value);
}

namespace {

Result<ReportSheet> readXlsInProcess(const std::string& path, const DateTimeFormat& dates)
{
    const void* raw = nullptr;
    const int opened = freexl_open(path.c_str(), &raw);
    // Takes over the handle before the result is checked, so each return below closes it.
    XlsHandle handle(raw);
    if (opened != FREEXL_OK)
        return xlsError(path, "файл не открывается как книга Excel (.xls)", opened);
    unsigned int sheets = 0;
    if (const int code = freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets); code != FREEXL_OK || sheets == 0)
        return xlsError(path, "в книге нет листов", code);
    // freexl reads dimensions and cells from the active worksheet, so this must come before both
    // calls.
    if (const int code = freexl_select_active_worksheet(raw, 0); code != FREEXL_OK)
        return xlsError(path, "первый лист не выбирается", code);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int code = freexl_worksheet_dimensions(raw, &rows, &columns); code != FREEXL_OK)
        return xlsError(path, "размеры листа не читаются", code);

    ReportSheet sheet;
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value {};
            if (const int code = freexl_get_cell_value(raw, row, column, &value); code != FREEXL_OK)
                return xlsError(path, "ячейка не читается", code);
            ReportCell cell = cellFrom(value, dates);
            // Blank cells are left out, which keeps rows short and the answer small. freexl counts
            // from 0 and the sheet from 1, hence the + 1.
            if (!cell.text.empty() || cell.number)
                sheet.setCell(static_cast<int>(row) + 1, static_cast<int>(column) + 1, std::move(cell));
        }
    }
    return sheet;
}

// The child's answer: 'E' and the error message, or 'S' and the cells, each as row, column,
// whether it has a number, the number and its text (lengths and numbers in host byte order: the
// bytes never leave this machine).
template <typename T>
void put(std::string& out, T value)
{
    // Copies the value's bytes as they are, so the type of the argument sets the field's width;
    // the casts at the calls are part of the format.
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putText(std::string& out, std::string_view text)
{
    put(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

// Packs either outcome into one string. A cell takes 4 + 4 + 1 + 8 bytes, a 4-byte text length and
// the text, so a cell with "abc" needs 24.
std::string encodeAnswer(const Result<ReportSheet>& sheet)
{
    std::string out;
    if (!sheet) {
        out += 'E';
        putText(out, sheet.error().message);
        return out;
    }
    out += 'S';
    for (int row = 1; row <= sheet->rowCount(); ++row) {
        for (int column = 1;; ++column) {
            const ReportCell& cell = sheet->cell(row, column);
            // Compares addresses, not contents. With only columns 1 and 3 filled, column 2 is a
            // stored blank and is skipped below, while column 4 lies outside the row and ends it.
            if (&cell == &kEmptyCell)
                break;
            if (cell.text.empty() && !cell.number)
                continue;
            put(out, static_cast<std::uint32_t>(row));
            put(out, static_cast<std::uint32_t>(column));
            put(out, static_cast<std::uint8_t>(cell.number ? 1 : 0));
            put(out, cell.number.value_or(0.0));
            putText(out, cell.text);
        }
    }
    return out;
}

// A cursor over the packed bytes, which must outlive it. m_at does not pass the end, so the
// subtraction giving the bytes left cannot wrap around.
class AnswerReader {
public:
    explicit AnswerReader(std::string_view bytes) : m_bytes(bytes) { }
    bool atEnd() const { return m_at == m_bytes.size(); }
    template <typename T>
    bool get(T& value)
    {
        if (m_bytes.size() - m_at < sizeof value)
            return false;
        // memcpy because the fields follow each other without padding and may lie at unaligned
        // addresses.
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    }
    bool getText(std::string& text)
    {
        std::uint32_t size = 0;
        // The length comes from the answer itself, so it is checked against the bytes left before
        // any text is copied.
        if (!get(size) || m_bytes.size() - m_at < size)
            return false;
        text.assign(m_bytes.substr(m_at, size));
        m_at += size;
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

Result<ReportSheet> decodeAnswer(const std::string& path, std::string_view bytes)
{
    const Error damaged = xlsError(path, "ответ чтения книги поврежден", FREEXL_OK);
    // front() and substr(1) below need at least one byte.
    if (bytes.empty())
        return damaged;
    AnswerReader reader(bytes.substr(1));
    if (bytes.front() == 'E') {
        std::string message;
        if (!reader.getText(message))
            return damaged;
        // The message was completed in the child and already names the file, so it is passed on
        // unchanged.
        return makeError("report.xls", std::move(message), path);
    }
    if (bytes.front() != 'S')
        return damaged;
    ReportSheet sheet;
    while (!reader.atEnd()) {
        std::uint32_t row = 0;
        std::uint32_t column = 0;
        std::uint8_t hasNumber = 0;
        double number = 0.0;
        ReportCell cell;
        // The order matches encodeAnswer field by field; a record cut short anywhere rejects the
        // whole answer.
        if (!reader.get(row) || !reader.get(column) || !reader.get(hasNumber) || !reader.get(number)
            || !reader.getText(cell.text))
            return damaged;
        // Also keeps damaged bytes from making setCell grow the grid to billions of rows.
        if (row < 1 || column < 1 || row > 65536 || column > 256)
            return damaged; // beyond what a BIFF sheet can hold
        // Without the flag the number field is a filler of 0.0, which must not turn a text cell
        // into a zero.
        if (hasNumber)
            cell.number = number;
        sheet.setCell(static_cast<int>(row), static_cast<int>(column), std::move(cell));
    }
    return sheet;
}

} // namespace

// Runs work in a forked child and returns the bytes it produced. Whatever work changes in memory
// stays in the child; only the returned string comes back. An answer counts only if the child also
// exits with 0, so partial output of a crashed child is dropped.
Result<std::string> runIsolated(const std::function<std::string()>& work, int timeoutMs, std::size_t maxBytes)
{
    int fds[2];
    // O_CLOEXEC keeps both ends out of programs started by exec; a stray copy of the write end
    // would hide the end of the answer.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return isolationError(std::string("канал не создан: ") + std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return isolationError(std::string("процесс не создан: ") + std::strerror(error));
    }
    if (child == 0) {
        ::close(fds[0]);
        // The child never outlives the caller, and a reader caught in a loop ends on its own too.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Limits processor time in whole seconds: 20000 ms gives a soft limit of 21 and a hard one
        // of 22. Both lie above the parent's deadline, which normally strikes first.
        const rlimit cpu { static_cast<rlim_t>(timeoutMs / 1000 + 1), static_cast<rlim_t>(timeoutMs / 1000 + 2) };
        ::setrlimit(RLIMIT_CPU, &cpu);
        const std::string bytes = work();
        const char* at = bytes.data();
        std::size_t left = bytes.size();
        // One write may take only part of the data, so the loop goes on from where it stopped. The
        // child leaves through _exit, which skips the exit handlers and output buffers inherited
        // from the parent.
        while (left > 0) {
            const ssize_t written = ::write(fds[1], at, left);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                ::_exit(3);
            }
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has just closed its own copy of the write end; with it open, read would not
    // report the end when the child finishes.
    std::string out;
    bool timedOut = false;
    bool tooLarge = false;
    // One deadline for the whole answer, on a clock that changes of the system time do not move. A
    // child sending a little at a time cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto remaining
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (remaining <= 0) {
            timedOut = true;
            break;
        }
        pollfd request { fds[0], POLLIN, 0 };
        const int ready = ::poll(&request, 1, static_cast<int>(remaining));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0) {
            timedOut = true;
            break;
        }
        char buffer[65536];
        const ssize_t count = ::read(fds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break; // end of the answer (or a broken pipe: the exit status tells)
        // Checked before appending, so out stays within maxBytes; an answer of exactly that size
        // is accepted.
        if (out.size() + static_cast<std::size_t>(count) > maxBytes) {
            tooLarge = true;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fds[0]);
    // Comes before waitpid, which could otherwise block on a child that is still working.
    if (timedOut || tooLarge)
        ::kill(child, SIGKILL);
    int status = 0;
    // Collects the child in every case, so that no zombie process is left; a signal to the parent
    // only repeats the wait.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return isolationError("процесс чтения потерян");
    }
    // The parent's own reasons go first: a child killed above also counts as ended by a signal,
    // and the message would name the signal instead of the timeout or the size.
    if (timedOut)
        return isolationError("чтение не закончилось за " + std::to_string(timeoutMs / 1000) + " с");
    if (tooLarge)
        return isolationError("слишком большой результат чтения");
    if (WIFSIGNALED(status))
        return isolationError("чтение аварийно прервано (сигнал " + std::to_string(WTERMSIG(status)) + ")");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return isolationError("чтение аварийно прервано (код " + std::to_string(WEXITSTATUS(status)) + ")");
    return out;
}

Result<ReportSheet> readXlsFirstSheet(const std::string& path, const DateTimeFormat& dates)
{
    // Ordinary read errors travel inside the answer and come out of decodeAnswer. The branch below
    // is for a child that crashed, ran too long, sent too much or could not be started.
    const auto answer = runIsolated([&] { return encodeAnswer(readXlsInProcess(path, dates)); });
    if (!answer)
        return makeError("report.xls",
                         "Не удалось прочитать отчет " + path + ": файл поврежден, " + answer.error().message, path);
    return decodeAnswer(path, answer.value());
}

} // namespace kestrelon::core
