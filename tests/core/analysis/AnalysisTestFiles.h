/*
 * Gives a test its own folder on disk and the text of a quote history to put there. hourlyHistory
 * turns bars into text, and write stores a text and returns its path for the session options. The
 * folder lives as long as its TempFolder object, so those paths must not be used after it.
 */
#pragma once
// Small histories and trading systems written into a temporary folder for the analysis tests.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrelon::core::testing {

class TempFolder {
public:
    TempFolder()
    {
        static int counter = 0;
        // The process id separates test processes running at once, the counter the folders within
        // one process.
        m_path = std::filesystem::temp_directory_path()
                 / ("kestrelon-analysis-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    // A copy would hold the same path, and the first destructor would delete the folder under the
    // other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (m_path / name).string(); }
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::string path = file(name);
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before the caller gets the path.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private:
    std::filesystem::path m_path;
};

struct Bar {
    double open, high, low, close;
};

// An hourly EUR/USD history from 4 January 2021, 00:00, one candle an hour.
inline std::string hourlyHistory(const std::vector<Bar>& bars)
{
    std::string text = "<TICKER>,<PER>,<DTYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOLUME>\n";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Bar 30 gets day 4 + 30 / 24 = 5 and hour 6. The month is fixed, so 28 days, or 672 bars,
        // fit before the day passes 31.
        const int day = 4 + static_cast<int>(i / 24);
        const int hour = static_cast<int>(i % 24);
        char line[160];
        std::snprintf(line, sizeof line, "EURUSD,60,202101%02d,%02d0000,%.5f,%.5f,%.5f,%.5f,100\n", day, hour,
                      bars[i].open, bars[i].high, bars[i].low, bars[i].close);
        text += line;
    }
    return text;
}

} // namespace kestrelon::core::testing
