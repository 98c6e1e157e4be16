/*
 * Checks the Socket helpers: parsing dotted IPv4 text into a 32-bit value with the first part in
 * the high byte, resolving host names, and connecting with a deadline or a cancel flag. Each table
 * row streams its input on failure, so a failing case is named.
 */
#include "net/Socket.h"

#include "SilentListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A valid case has four parts, each 0 to 255 and at most three digits, so 0x0A010009 is 10, 1, 0
// and 9. A fifth part, a four-digit part, an empty part, a sign or trailing whitespace all give
// nullopt.
TEST(Socket, DottedIpv4IsFourPartsOfUpToThreeDigits) {
    const struct {
        const char* text;
        std::optional<uint32_t> expected;
    } cases[] = {
        {"127.0.0.1", 0x7F000001u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"0.0.0.0", 0u},
        {"010.001.0.9", 0x0A010009u}, // leading zeros are decimal digits
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1.2.3.0004", std::nullopt},
        {"1..2.3", std::nullopt},
        {"1.2.3.", std::nullopt},
        {".1.2.3", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"-1.2.3.4", std::nullopt},
        {"localhost", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qp::Socket::parseDottedIpv4(c.text), c.expected) << c.text;
    }
}

TEST(Socket, NamesAreResolvedAndUnknownNamesFail) {
    // A dotted address resolves to its own value. The well-known .invalid name and empty text both
    // give nullopt.
    EXPECT_EQ(qp::Socket::resolveIpv4("localhost"), 0x7F000001u);
    EXPECT_EQ(qp::Socket::resolveIpv4("10.0.0.7"), 0x0A000007u);
    EXPECT_EQ(qp::Socket::resolveIpv4("no-such-host.invalid"), std::nullopt);
    EXPECT_EQ(qp::Socket::resolveIpv4(""), std::nullopt);
}

// A server that never answers: the connect gives up at its deadline, or when it is called off,
// instead of waiting for the system's own two minutes.
TEST(Socket, ConnectEndsAtItsDeadlineOrWhenCalledOff) {
    qp::test::SilentListener silent;
    qp::Socket socket;
    EXPECT_FALSE(socket.connectTo(0x7F000001u, silent.port(), std::chrono::milliseconds(300)));
    EXPECT_FALSE(socket.isOpen());

    // The flag is set from another thread, possibly before the connect starts; either way the call
    // must return false long before its one-hour deadline.
    std::atomic<bool> cancel{false};
    std::thread caller([&] { cancel = true; });
    EXPECT_FALSE(socket.connectTo(0x7F000001u, silent.port(), std::chrono::hours(1), &cancel));
    caller.join();

    // The same Socket is reused after two failed connects, so a success against a real listener
    // shows the failures left it usable; listenOnLoopback writes the chosen port into port.
    uint16_t port = 0;
    const int listener = qp::test::listenOnLoopback(1, port);
    ASSERT_GE(listener, 0);
    EXPECT_TRUE(socket.connectTo(0x7F000001u, port));
    ::close(listener);
}

} // namespace
