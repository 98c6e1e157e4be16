#include "net/Socket.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(qp::Socket::resolveIpv4("localhost"), 0x7F000001u);
    EXPECT_EQ(qp::Socket::resolveIpv4("10.0.0.7"), 0x0A000007u);
    EXPECT_EQ(qp::Socket::resolveIpv4("no-such-host.invalid"), std::nullopt);
    EXPECT_EQ(qp::Socket::resolveIpv4(""), std::nullopt);
}

} // namespace
