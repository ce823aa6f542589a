#pragma once
// The progress bar of the long commands (optimize, walk-forward, monte-carlo) on standard error:
//   walk-forward [##########..........]  512/1024  50%  left 0:12
// It shows only when the command writes to the process's standard error and that is a terminal,
// and not with --quiet, so pipes, files and the tests see nothing of it. advance() may be called
// from any thread; the line is redrawn at most ten times a second and cleared at the end.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

namespace kestrelon::cli {

class ProgressBar {
public:
    ProgressBar(std::ostream& err, std::string label, std::size_t total, bool quiet);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    bool shown() const { return m_shown; }
    void setTotal(std::size_t total);
    // done of total finished.
    void advance(std::size_t done);

    // The bar's text for done of total after elapsed seconds (a pure function, for the tests).
    static std::string line(const std::string& label, std::size_t done, std::size_t total, double elapsedSeconds);

private:
    std::ostream& m_err;
    std::string m_label;
    std::size_t m_total;
    bool m_shown;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
    bool m_drawn = false;
};

} // namespace kestrelon::cli
