/*
 * Draws a one-line progress bar that overwrites itself on the terminal. The constructor decides
 * once whether to show it, advance() redraws it under a lock at a limited rate, and the destructor
 * erases it, so calls to advance() must be over by then.
 */
#include "cli/ProgressBar.h"

#include <algorithm>
#include <iostream>
#include <unistd.h>

namespace kestrelon::cli {

namespace {

constexpr std::size_t kWidth = 24;

// Rounds to whole seconds and pads minutes only after hours: 65 gives 1:05, and 3725.4 gives
// 1:02:05.
std::string clock(double seconds)
{
    const long long whole = static_cast<long long>(seconds + 0.5);
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    std::string text = hours > 0 ? std::to_string(hours) + ":" : std::string();
    text += (hours > 0 && minutes < 10 ? "0" : "") + std::to_string(minutes) + ":";
    text += (rest < 10 ? "0" : "") + std::to_string(rest);
    return text;
}

} // namespace

ProgressBar::ProgressBar(std::ostream& err, std::string label, std::size_t total, bool quiet)
    : m_err(err), m_label(std::move(label)), m_total(total),
      m_shown(!quiet && &err == &std::cerr && ::isatty(STDERR_FILENO) == 1), m_start(std::chrono::steady_clock::now()),
      m_lastDraw(m_start)
{
}

ProgressBar::~ProgressBar()
{
    if (m_shown && m_drawn)
        m_err << "\r\033[K" << std::flush;
}

void ProgressBar::setTotal(std::size_t total)
{
    std::lock_guard lock(m_mutex);
    m_total = total;
}

std::string ProgressBar::line(const std::string& label, std::size_t done, std::size_t total, double elapsedSeconds)
{
    // A total of 0 gives a full bar instead of a division by zero, and min caps a done above the
    // total.
    const std::size_t filled = total == 0 ? kWidth : std::min(kWidth, done * kWidth / total);
    std::string text = label + " [" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] "
                       + std::to_string(done) + "/" + std::to_string(total);
    if (total > 0)
        text += "  " + std::to_string(done * 100 / total) + "%";
    // Average time per item times the items left: 3 of 12 after 30 s leaves 90 s, shown as 1:30.
    // The test on total keeps the unsigned subtraction from wrapping.
    if (done > 0 && total >= done)
        text += "  left " + clock(elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done));
    return text;
}

void ProgressBar::advance(std::size_t done)
{
    if (!m_shown)
        return;
    std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    // The first draw and the final count skip the 100 ms limit, so a finished bar is not held
    // back.
    if (m_drawn && done < m_total && now - m_lastDraw < std::chrono::milliseconds(100))
        return;
    m_lastDraw = now;
    m_drawn = true;
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    // The erase code after the text removes the tail of a longer earlier line.
    m_err << "\r" << line(m_label, done, m_total, elapsed) << "\033[K" << std::flush;
}

} // namespace kestrelon::cli
