#include "net/RequestClient.h"

#include "EventLog.h"
#include "LoopbackPeer.h"
#include "net/Framing.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

namespace fr = qp::framing;
using qp::ByteSet;
using qp::ClientEvent;
using qp::RequestClient;
using qp::test::EventLog;
using qp::test::eventually;
using qp::test::LoopbackPeer;
using namespace std::chrono_literals;

namespace {

ByteSet header(uint32_t total, uint32_t index, uint32_t piece) { return fr::frameHeader("0011", total, index, piece); }

bool anyDataEquals(const EventLog& log, const ByteSet& data) {
    for (const auto& seen : log.seen()) {
        if (seen.status == 1 && seen.data == data)
            return true;
    }
    return false;
}

TEST(RequestClientInput, GarbageIsDroppedAndTheConnectionKeepsWorking) {
    LoopbackPeer peer;
    EventLog log;
    auto client = RequestClient::create();
    ASSERT_TRUE(client->connect(peer.port(), "127.0.0.1", log.callbackFor(*client)));
    ASSERT_TRUE(peer.accept());

    std::mt19937 random(7);
    ByteSet noise(1024 * 1024, '\0');
    for (char& ch : noise)
        ch = static_cast<char>(random());
    noise[0] = 'N'; // never "EMSG"
    ByteSet invalidTags;
    for (const char* message : {"<Xyz0011>2</Msg0011>ab", "<Msg0011>2a</Msg0011>ab", "<Msg0011>9</Msg0011>ab",
                                "<Msg0011>99999999999999999999</Msg0011>ab"}) {
        for (const auto& f : fr::buildFrames("0011", message))
            invalidTags += f;
    }
    const ByteSet garbage[] = {
        noise,
        header(0xFFFFFFFFu, 0, 16) + ByteSet(16, 'h'),  // a message far beyond the bound
        header(100000, 0, 60000) + ByteSet(60000, 'p'), // a piece beyond 8192 bytes
        invalidTags,
    };
    for (const ByteSet& bytes : garbage) {
        ASSERT_TRUE(peer.write(bytes));
    }
    // Whatever was buffered with the garbage is lost; a message sent on its own gets through.
    EXPECT_TRUE(eventually(
        [&] {
            peer.write(fr::frameBody("0099", "alive"));
            return log.waitFor(1, 100ms) && anyDataEquals(log, "alive");
        },
        30s));
    EXPECT_FALSE(client->isClosed());
    for (const auto& seen : log.seen())
        EXPECT_EQ(seen.data, "alive");

    const std::size_t before = log.seen().size();
    peer.closeConnection();
    ASSERT_TRUE(eventually([&] { return client->isClosed(); }));
    client.reset();
    const auto seen = log.seen();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().status, 0);
}

TEST(RequestClientInput, AFloodWhileTheCallbackIsBusyIsHeldBackByTheSocket) {
    LoopbackPeer peer;
    EventLog log;
    auto client = RequestClient::create();
    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    ASSERT_TRUE(client->connect(peer.port(), "127.0.0.1", log.callbackFor(*client, [&](ClientEvent*) {
        std::unique_lock hold(lock);
        wake.wait(hold, [&] { return release; });
    })));
    ASSERT_TRUE(peer.accept());

    // The peer writes megabyte messages for as long as the client takes them. The client stops
    // reading once its queue holds its limit, so the peer stalls far below the cap.
    ASSERT_TRUE(peer.write(qp::framing::frameBody("0010", "hold")));
    ASSERT_TRUE(log.waitFor(1)); // the callback now holds the dispatch thread
    const ByteSet message = fr::frameBody("0011", ByteSet(1024 * 1024, 'f'));
    const std::size_t cap = 256u * 1024 * 1024;
    std::size_t written = 0;
    while (written < cap) {
        const std::size_t n = peer.writeUntilStalled(message, 2s);
        written += n;
        if (n < message.size())
            break;
    }
    EXPECT_LT(written, cap);
    {
        std::lock_guard hold(lock);
        release = true;
    }
    wake.notify_all();
    client.reset(); // the dispatch thread ends after the callback it is in
}

} // namespace
