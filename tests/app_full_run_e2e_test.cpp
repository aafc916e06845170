// The whole presentation once through: the song's first pass and two loops of its repeating part, at a
// low frame rate.  In the sanitizer build this is the run that must end with no report at all.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "process.h"

namespace {

// The music order of every frame, from the frame log's musicOrder column.
std::vector<long> ordersOfLog(const std::string& log)
{
    std::istringstream in(log);
    std::string line;
    std::getline(in, line);
    std::istringstream header(line);
    int column = -1;
    int at = 0;
    for (std::string name; std::getline(header, name, '\t'); ++at) {
        if (name == "musicOrder") {
            column = at;
        }
    }
    EXPECT_GE(column, 0) << "no musicOrder column in " << line;
    std::vector<long> orders;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i <= column && std::getline(fields, field, '\t'); ++i) {
        }
        orders.push_back(std::stol(field));
    }
    return orders;
}

TEST(FullRun, TheSongOnceAndItsLoopTwiceWithoutAReport)
{
    TempDir dir;
    // 160 s: orders 0-23 take 78.4 s, each pass of orders 12-23 another 39.2 s.
    const RunResult r = runIn(dir.path, binary() + " --record out --fps 5 --seconds 160");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "a sanitizer's report, or any other complaint";
    const std::vector<long> orders = ordersOfLog(readFile(dir.path / "out" / "frames.tsv"));
    ASSERT_EQ(orders.size(), 800u);
    // The orders as they come: 0 to 23 once, then 12 to 23 again and again.
    std::vector<long> passes{orders.front()};
    for (const long o : orders) {
        if (o != passes.back()) {
            passes.push_back(o);
        }
    }
    std::vector<long> expected;
    for (long o = 0; o <= 23; ++o) {
        expected.push_back(o);
    }
    for (int loop = 0; loop < 2; ++loop) {
        for (long o = 12; o <= 23; ++o) {
            expected.push_back(o);
        }
    }
    ASSERT_GE(passes.size(), expected.size());
    EXPECT_EQ(std::vector<long>(passes.begin(), passes.begin() + static_cast<long>(expected.size())), expected);
}

}  // namespace
