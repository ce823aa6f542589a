#pragma once
// A small streaming JSON writer: objects, arrays, strings (UTF-8 passed through, control
// characters escaped), numbers (shortest text that reads back as the same double) and booleans.
// Keys keep the order in which they are written.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::cli {

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : m_out(out) { }

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(double number);
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
    JsonWriter& value(bool flag);
    JsonWriter& null();

    static std::string quoted(std::string_view text);

private:
    void separate();
    std::ostream& m_out;
    std::vector<bool> m_first; // one entry per open container: nothing written in it yet
    bool m_afterKey = false;
};

} // namespace kestrelon::cli

namespace kestrelon::core {
struct TradeStatistics;
}

namespace kestrelon::cli {

// Every measure of the statistics as a key of the open object, under its name (namedMeasures):
// counts as whole numbers, the others as reals.
void writeMeasures(JsonWriter& json, const core::TradeStatistics& statistics);

} // namespace kestrelon::cli
