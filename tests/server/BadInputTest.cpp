// Garbage, oversized frames, undecodable packets and unknown codes: the connection that sends
// them is dropped or answered, the server and other connections carry on.
#include "TestServer.h"

#include "net/Framing.h"
#include "protocol/Envelope.h"
#include "text/Number.h"

#include <gtest/gtest.h>

using qp::ByteSet;
using qp::test::closedByServer;
using qp::test::TestServer;

namespace {

ByteSet frameHeader(uint32_t total, uint32_t index, uint32_t piece) {
    return qp::framing::frameHeader("0011", total, index, piece);
}

// Each bad input goes on its own fresh connection, and after each one the logged-in connection
// must still get a real answer to "08" rather than "-1", which shows the server kept serving
// others.
TEST(BadInput, ConnectionIsDroppedAndOthersCarryOn) {
    TestServer server;
    auto healthy = server.loggedIn("alice");
    const ByteSet undecodable = qp::framing::frameBody("0011", "this is no container");
    const ByteSet garbage = ByteSet(64, 'G');
    // This piece is 9000 bytes, larger than the 8192-byte pieces used elsewhere, while the claimed
    // total stays modest.
    const ByteSet oversized = frameHeader(100000, 0, 9000) + ByteSet(9000, 'x');
    // The piece is of normal size, but its header claims a total of 0x7FFFFFFF bytes.
    const ByteSet hugeTotal = frameHeader(0x7FFFFFFF, 0, 8192) + ByteSet(8192, 'x');
    const ByteSet disconnect = qp::framing::frameBody("0011", "");
    // About 16 KiB that inflate to 16 MiB while claiming 60000 bytes.
    ByteSet bombBody = qp::PayloadCipher::compress(ByteSet(qp::PayloadCipher::MAX_INFLATED_BYTES, '\0'));
    // Overwrites the four bytes at offset 4 of the compressed body, so the size it declares no
    // longer matches what inflating yields.
    bombBody.replace(4, 4, ByteSet("\x60\xEA\x00\x00", 4));
    const ByteSet bomb = qp::framing::frameBody("0011", bombBody);
    for (const ByteSet* input : {&undecodable, &garbage, &oversized, &hugeTotal, &disconnect, &bomb}) {
        auto bad = server.connect();
        ASSERT_TRUE(bad->connection().sendRaw(*input));
        EXPECT_TRUE(closedByServer(*bad)) << "input " << (input - &undecodable);
        EXPECT_NE(healthy->request("08", healthy->playerIdText()), ByteSet("-1"));
    }
}

TEST(BadInput, UnfinishedFramesBeyondTheLimitCloseTheConnection) {
    qp::server::ServerConfig config;
    config.limits.maxBufferedBytes = 64 * 1024;
    TestServer server(config);
    auto bad = server.connect();
    // Many valid pieces of a message that never completes.
    ByteSet stream;
    // 20 pieces of 8192 bytes come to 163840 bytes, well past the 65536-byte buffer limit, while
    // the claimed 10,000,000-byte total is never reached.
    for (uint32_t i = 0; i < 20; ++i) {
        stream += frameHeader(10'000'000, i, 8192) + ByteSet(8192, 'x');
    }
    bad->connection().sendRaw(stream);
    EXPECT_TRUE(closedByServer(*bad));
    // A new connection still gets an answer to "00", so only the flooding connection was closed.
    EXPECT_TRUE(server.connect()->request("00", "0"));
}

TEST(BadInput, UnknownCodesAndClassesGetNoReplyButKeepTheConnection) {
    TestServer server;
    auto bot = server.connect();
    const ByteSet unknownCode =
        qp::envelope::seal(qp::envelope::buildPlain("DF0001", "99", "x", qp::envelope::trailer(bot->ticket(), 100)));
    const ByteSet unknownClass =
        qp::envelope::seal(qp::envelope::buildPlain("XX0001", "00", "x", qp::envelope::trailer(bot->ticket(), 101)));
    ASSERT_TRUE(bot->connection().sendBody(unknownCode));
    ASSERT_TRUE(bot->connection().sendBody(unknownClass));
    // An answer on the same connection shows it stayed open, and takeOthers being empty shows the
    // two unknown messages got no reply.
    const auto version = bot->request("00", "0");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->substr(0, 4), "V1.5");
    EXPECT_TRUE(bot->takeOthers().empty());
}

TEST(BadInput, LongAndNonGbkTextFieldsAreRefusedWithoutStoringAnything) {
    TestServer server;
    auto bot = server.connect();
    // Both calls return 1, a refusal: the first has a 5000-byte password, the second an email that
    // is not valid GBK.
    EXPECT_EQ(bot->registerAccount("alice", ByteSet(5000, 'p'), "alice@qp.test"), 1);
    EXPECT_EQ(bot->registerAccount("alice", "secret", ByteSet("\x81\x40@\xFF.x", 6)), 1);
    EXPECT_EQ(bot->logIn("alice", ByteSet(5000, 'p')), 0);
    auto stores = server.operatorStores();
    // Neither refused call may leave an account behind.
    EXPECT_FALSE(stores->accounts.findByName("alice"));
}

} // namespace
