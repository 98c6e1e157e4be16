/*
 * Tests the envelope layer: building a plain request from class, code, data and trailer, sealing
 * and unsealing it, and splitting requests and replies back into their parts.
 */
#include "protocol/Envelope.h"
#include "protocol/Separators.h"

#include <gtest/gtest.h>

namespace env = qp::envelope;
using qp::ByteSet;
using qp::separators::PACKET_SEPARATOR;

namespace {

TEST(Envelope, RequestRoundTrip) {
    // The class DF0001 and the code 02 join into the header DF000102 with no separator between
    // them. The data and the trailer built from "12345" and 57 each follow a PACKET_SEPARATOR.
    const ByteSet plain = env::buildPlain(env::CLASS_REQUEST, "02", "data", env::trailer("12345", 57));
    EXPECT_EQ(plain, ByteSet("DF000102") + ByteSet(PACKET_SEPARATOR) + "data" + ByteSet(PACKET_SEPARATOR) + "12345|57");
    const auto parsed = env::parseRequest(env::unseal(env::seal(plain)));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->cls, "DF0001");
    EXPECT_EQ(parsed->code, "02");
    EXPECT_EQ(parsed->data, "data");
    EXPECT_EQ(parsed->trailer, "12345|57");

    // A control request built without a trailer parses directly, without sealing, and reports
    // hasTrailer false.
    const auto control = env::parseRequest(env::buildPlain(env::CLASS_CONTROL, "00", "&", std::nullopt));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->data, "&");
    EXPECT_FALSE(control->hasTrailer);
}

TEST(Envelope, ReplyPieces) {
    // A reply is accepted only when something follows its first separator. Its data runs up to a
    // second separator, if there is one, so a reply with two separators back to back has empty
    // data.
    const ByteSet sep(PACKET_SEPARATOR);
    const struct {
        const char* name;
        ByteSet plain;
        bool ok;
        ByteSet data;
    } cases[] = {
        {"header and data", "DF000107" + sep + "x", true, "x"},
        {"second separator ignored", "DF000107" + sep + "x" + sep + "tail", true, "x"},
        {"empty data between separators", "DF000107" + sep + sep + "tail", true, ""},
        {"nothing after the only separator", "DF000107" + sep, false, ""},
        {"no separator", "DF000107x", false, ""},
    };
    for (const auto& c : cases) {
        const auto reply = env::parseReply(c.plain);
        EXPECT_EQ(bool(reply), c.ok) << c.name;
        if (reply) {
            EXPECT_EQ(reply->cls, "DF0001") << c.name;
            EXPECT_EQ(reply->code, "07") << c.name;
            EXPECT_EQ(reply->data, c.data) << c.name;
        }
    }
    // Input that is not a sealed container unseals to empty bytes.
    EXPECT_TRUE(env::unseal("not a container").empty());
}

} // namespace
