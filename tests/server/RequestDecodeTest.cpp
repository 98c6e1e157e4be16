/*
 * Tests decodeRequest on packets built with the envelope helpers. seal wraps a plain packet, and
 * buildPlain joins a class, a code, data and an optional ticket|counter trailer. The tests read
 * back the decoded fields, accept data that holds a separator or is empty, and run a table of
 * malformed packets. Each of those either fails to decode or decodes with only its counter
 * unreadable, which shows as 0.
 */
#include "protocol/Envelope.h"
#include "protocol/Separators.h"
#include "server/requests/Request.h"

#include <gtest/gtest.h>

namespace env = qp::envelope;
using qp::ByteSet;
using qp::server::decodeRequest;

namespace {

ByteSet sealed(const ByteSet& plain) {
    return env::seal(plain);
}

TEST(RequestDecode, TrailerGivesTicketAndCounter) {
    // trailer("123456", 57) comes back as ticket "123456" and counter 57, with hasTrailer set.
    const auto request = decodeRequest(sealed(env::buildPlain("DF0001", "08", "7", env::trailer("123456", 57))));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->cls, "DF0001");
    EXPECT_EQ(request->code, "08");
    EXPECT_EQ(request->data, "7");
    EXPECT_TRUE(request->hasTrailer);
    EXPECT_EQ(request->ticket, "123456");
    EXPECT_EQ(request->counter, 57);

    // A DF0003 control packet built without a trailer still decodes, with hasTrailer false.
    const auto control = decodeRequest(sealed(env::buildPlain("DF0003", "00", "&", std::nullopt)));
    ASSERT_TRUE(control);
    EXPECT_FALSE(control->hasTrailer);
    EXPECT_EQ(control->data, "&");
}

TEST(RequestDecode, DataMayHoldTheImageSeparatorAndBeEmpty) {
    const ByteSet data = "a" + ByteSet(qp::separators::IMAGE_FIELD_SEPARATOR) + "b";
    auto request = decodeRequest(sealed(env::buildPlain("DF0001", "02", data, env::trailer("9", 1))));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->data, data);
    request = decodeRequest(sealed(env::buildPlain("DF0001", "03", "", env::trailer("9", 2))));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->data, "");
}

TEST(RequestDecode, UndecodablePacketsGiveNothingOrNoCounter) {
    const ByteSet sep(qp::separators::PACKET_SEPARATOR);
    // decodes false means no request at all; decodes true with counter 0 means the packet is kept
    // but its counter could not be read, as with "x1" or a 19-digit counter.
    const struct {
        const char* name;
        ByteSet body;
        bool decodes;
        int64_t counter;
    } cases[] = {
        {"not a container", "garbage bytes", false, 0},
        {"empty", "", false, 0},
        {"container of nothing", env::seal(""), false, 0},
        {"no separator", sealed("DF000108xyz"), false, 0},
        {"request without trailer", sealed("DF000108" + sep + "7"), false, 0},
        {"trailer without bar", sealed("DF000108" + sep + "7" + sep + "123"), false, 0},
        {"header too short", sealed("DF08" + sep + "7" + sep + "1|1"), false, 0},
        {"counter not digits", sealed("DF000108" + sep + "7" + sep + "1|x1"), true, 0},
        {"counter too long", sealed("DF000108" + sep + "7" + sep + "1|1234567890123456789"), true, 0},
        {"counter beside a ticket with a bar", sealed("DF000108" + sep + "7" + sep + "1|2|3"), true, 3},
        {"just within the request limit",
         sealed("DF000108" + sep + ByteSet(qp::server::MAX_REQUEST_BYTES - 500, 'd') + sep + "1|4"), true, 4},
        {"past the request limit", sealed("DF000108" + sep + ByteSet(qp::server::MAX_REQUEST_BYTES, 'd') + sep + "1|5"),
         false, 0},
    };
    // For "1|2|3" the counter is 3, taken from after the last bar. Data 500 bytes under
    // MAX_REQUEST_BYTES still fits with the header and trailer, while data of the full limit is
    // refused.
    for (const auto& c : cases) {
        const auto request = decodeRequest(c.body);
        EXPECT_EQ(request.has_value(), c.decodes) << c.name;
        if (request) {
            EXPECT_EQ(request->counter, c.counter) << c.name;
        }
    }
}

} // namespace
