// Warnings that peers can trigger at will: the first is written, the rest within a few seconds
// only counted, and the count written with the next one.
#include "TestServer.h"

#include "server/log/LogThrottle.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

using qp::server::LogThrottle;
using qp::test::closedByServer;
using qp::test::TestServer;

namespace {

// admit reports through suppressed how many calls were refused since the last admitted one. The
// first call writes and reports 0, although suppressed started at 99. Calls at 1, 100 and 4999 ms
// fall inside the 5 s interval and are refused. At 5000 ms the interval has passed, so it writes
// and reports those 3. At 20000 ms nothing was refused in between, so it reports 0.
TEST(LogThrottle, WritesOncePerIntervalWithTheCountOfTheOthers) {
    LogThrottle throttle(std::chrono::seconds(5));
    const auto start = LogThrottle::Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    uint64_t suppressed = 99;
    EXPECT_TRUE(throttle.admit(suppressed, at(0)));
    EXPECT_EQ(suppressed, 0u);
    for (int ms : {1, 100, 4999}) {
        EXPECT_FALSE(throttle.admit(suppressed, at(ms))) << ms;
    }
    EXPECT_TRUE(throttle.admit(suppressed, at(5000)));
    EXPECT_EQ(suppressed, 3u);
    EXPECT_TRUE(throttle.admit(suppressed, at(20000)));
    EXPECT_EQ(suppressed, 0u);
}

TEST(LogThrottle, GarbageFromManyConnectionsWritesAFewLines) {
    std::ostringstream log;
    auto saved = spdlog::default_logger();
    // The default logger is swapped for one writing into a string stream so the server's warnings
    // can be counted. The inner scope destroys the server before the saved logger is put back.
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(log)));
    // A line known to be written is checked at the end, so a low garbage count cannot come from a
    // capture that writes nothing.
    spdlog::warn("capture works");
    {
        TestServer server;
        // Each of the forty connections sends 64 bytes of 'G' and must be closed by the server, so
        // each would warn once without the throttle.
        for (int i = 0; i < 40; ++i) {
            auto bad = server.connect();
            ASSERT_TRUE(bad->connection().sendRaw(qp::ByteSet(64, 'G')));
            EXPECT_TRUE(closedByServer(*bad));
        }
    }
    spdlog::set_default_logger(saved);
    std::size_t garbageLines = 0;
    // The search resumes one byte past each match, so every occurrence of the warning text is
    // counted once.
    for (std::size_t at = 0; (at = log.str().find("no valid frame", at)) != std::string::npos; ++at) {
        ++garbageLines;
    }
    EXPECT_NE(log.str().find("capture works"), std::string::npos);
    EXPECT_LT(garbageLines, 10u) << log.str(); // one a connection without the throttle: 40
}

} // namespace
