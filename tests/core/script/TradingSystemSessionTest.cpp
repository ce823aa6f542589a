// Optimisation runs on one session: each combination starts from the state right after
// compilation, so a script that carries state from candle to candle (globals, arrays, strings,
// routine locals, Random) gives a combination the same journal row whether it runs first, after
// others on the same session, or on a session of its own.

#include "core/script/TradingSystemSession.h"
#include "core/script/Optimizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrelon::core {
namespace {

std::unique_ptr<TradingSystemSession> openSession()
{
    SessionOptions options;
    options.history = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_D.txt";
    options.tradingSystem = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/fixtures/state_carry.pas";
    options.runAfterLoad = false;
    auto session = TradingSystemSession::open(options);
    EXPECT_TRUE(session.ok()) << (session.ok() ? "" : session.error().message);
    return session.ok() ? std::move(*session) : nullptr;
}

JournalRow rowOf(TradingSystemSession& session, const ExternalParameterTable& table)
{
    auto row = session.runCombination(table, false);
    EXPECT_TRUE(row.ok()) << (row.ok() ? "" : row.error().message);
    EXPECT_TRUE(row.ok() && row->has_value()) << "the run made no deals";
    return row.ok() && row->has_value() ? **row : JournalRow {};
}

TEST(TradingSystemSession, ACombinationGivesTheSameRowFirstOrAfterOthers)
{
    auto session = openSession();
    ASSERT_TRUE(session);
    const std::vector<ExternalParameterTable> combinations = listCombinations(session->document().settings.parameters);
    ASSERT_EQ(combinations.size(), 3U);

    std::vector<JournalRow> inOrder;
    for (const auto& combination : combinations)
        inOrder.push_back(rowOf(*session, combination));
    EXPECT_NE(inOrder[0][7], inOrder[1][7]); // the parameter does change the deals

    // Backwards on the same session, and each on a fresh session: the same rows.
    for (std::size_t k = combinations.size(); k-- > 0;)
        EXPECT_EQ(rowOf(*session, combinations[k]), inOrder[k]) << "combination " << k << " after the others";
    for (std::size_t k = 0; k < combinations.size(); ++k) {
        auto fresh = openSession();
        ASSERT_TRUE(fresh);
        EXPECT_EQ(rowOf(*fresh, combinations[k]), inOrder[k]) << "combination " << k << " alone";
    }
}

} // namespace
} // namespace kestrelon::core
