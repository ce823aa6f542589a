/*
 * Gives a test its own folder on disk and candle history text to fill files with. A test builds
 * the text with dailyHistory or by hand, passes it to write and hands the returned path on. The
 * folder lives only as long as its ScratchFolder object, so a path must not be used after that
 * object is gone.
 */
#pragma once
// A scratch folder per test with small history files written into it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kestrelon::core::testing {

inline const char* const kHistoryHeader = "<TICKER>,<PER>,<DTYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOLUME>";

class ScratchFolder {
public:
    ScratchFolder()
    {
        // GoogleTest knows a current test only while one is running, so a ScratchFolder must be
        // created inside a test or fixture, not as a global.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("kestrelon_") + info->test_suite_name() + "_" + info->name() + "_"
                           + std::to_string(::getpid());
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }

    std::string path() const { return m_path.string(); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path target = m_path / name;
        std::filesystem::create_directories(target.parent_path());
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the path is returned.
        std::ofstream(target, std::ios::binary) << text;
        return target.string();
    }

private:
    std::filesystem::path m_path;
};

// Daily candles from 6 June 1989 on, one line per day (weekends included), ticker and code given.
inline std::string dailyHistory(const std::string& ticker, int days, const std::string& code = "D")
{
    std::string text = std::string(kHistoryHeader) + "\n";
    for (int i = 0; i < days; ++i) {
        // 6 June 1989 + i, written without a date library: June has 30 days, July 31.
        int day = 6 + i, month = 6;
        while ((month == 6 && day > 30) || (month == 7 && day > 31) || (month == 8 && day > 31)) {
            // For i = 30 the day starts as 36 in June; taking off 30 gives 6 July.
            day -= month == 6 ? 30 : 31;
            ++month;
        }
        char line[160];
        std::snprintf(line, sizeof line, "%s,%s,1989%02d%02d,000000,1.%04d,1.%04d,1.%04d,1.%04d,%d\n", ticker.c_str(),
                      code.c_str(), month, day, 5000 + i, 5100 + i, 4900 + i, 5050 + i, 10 + i);
        text += line;
    }
    return text;
}

} // namespace kestrelon::core::testing
