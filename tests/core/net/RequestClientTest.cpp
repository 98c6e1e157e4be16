#include "net/RequestClient.h"

#include "EventLog.h"
#include "LoopbackPeer.h"
#include "net/Framing.h"
#include "text/Hex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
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

// Reads a little-endian 32-bit field: the byte at offset+3 is shifted in first, so bytes 01 02 00
// 00 give 0x0201, which is 513.
uint32_t u32At(const ByteSet& bytes, std::size_t offset) {
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b)
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + b]);
    return v;
}

// Joins all frames of a hand-built message, so malformed tag contents still travel in valid
// frames.
ByteSet framed(qp::ByteView number, qp::ByteView message) {
    ByteSet wire;
    for (const auto& f : fr::buildFrames(number, message))
        wire += f;
    return wire;
}

// A fresh client connected to a loopback peer, with its callback recorded.
struct Connected {
    explicit Connected(int peerReceiveBuffer = 0) : peer(peerReceiveBuffer) {}
    // The short-circuit skips accept when connect fails. open can be called again on the same
    // client after it has closed.
    bool open(EventLog::Hook hook = {}) {
        return client->connect(peer.port(), "127.0.0.1", log.callbackFor(*client, std::move(hook))) && peer.accept();
    }

    LoopbackPeer peer;
    EventLog log;
    // Created once per fixture; later tests reopen this same client rather than making a new one.
    std::unique_ptr<RequestClient> client = RequestClient::create();
};

TEST(RequestClient, FirstMessageOfAFreshClientIsThe45ByteFrame) {
    Connected c;
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.client->send("abcde"));
    // A fresh client numbers its first message 0011, so the frame is the same 45 bytes that
    // framing produces for abcde.
    EXPECT_EQ(qp::toHex(c.peer.read(45)), "454D5347303031311900000000000000190000003C4D7367303031313E353C2F4D7367303031"
                                          "313E6162636465");
}

TEST(RequestClient, MessagesAtTheFrameLimitTravelBothWays) {
    Connected c;
    ASSERT_TRUE(c.open());
    // Tags of a four-digit length take 23 bytes: bodies of 8169 and 8170 bytes make messages of
    // 8192 and 8193 bytes.
    const struct {
        std::size_t body;
        const char* number;
        std::vector<uint32_t> pieces;
    } cases[] = {{8169, "0011", {8192}}, {8170, "0012", {8192, 1}}};
    std::size_t delivered = 0;
    for (const auto& m : cases) {
        const ByteSet body(m.body, 'q');
        ASSERT_TRUE(c.client->send(body));
        // The total is the tagged message. 8169+23 = 8192 fits one piece, while 8170+23 = 8193
        // needs a second piece of 1 byte.
        const uint32_t total = static_cast<uint32_t>(m.body + 23);
        // Each piece adds its own 20-byte header: 8212 bytes for one piece, 8233 for two.
        const ByteSet wire = c.peer.read(total + 20 * m.pieces.size());
        ASSERT_EQ(wire.size(), total + 20 * m.pieces.size()) << m.body;
        std::size_t offset = 0;
        for (uint32_t index = 0; index < m.pieces.size(); ++index) {
            EXPECT_EQ(wire.substr(offset, 8), ByteSet("EMSG") + m.number);
            // Each header repeats the full total at offset 8; the index at 12 and the piece size
            // at 16 change per frame.
            EXPECT_EQ(u32At(wire, offset + 8), total);
            EXPECT_EQ(u32At(wire, offset + 12), index);
            EXPECT_EQ(u32At(wire, offset + 16), m.pieces[index]);
            // Steps past this frame's header and piece to the next header.
            offset += 20 + m.pieces[index];
        }
        EXPECT_EQ(fr::frameBody(m.number, body), wire);

        ASSERT_TRUE(c.peer.write(wire)); // and back to the client
        // delivered counts across cases because the log keeps every earlier event.
        ASSERT_TRUE(c.log.waitFor(++delivered));
        const auto seen = c.log.seen().back();
        EXPECT_EQ(seen.status, 1);
        EXPECT_EQ(seen.data, body);
        EXPECT_EQ(seen.number, m.number);
    }
}

TEST(RequestClient, HeaderSplitOverTwoReadsIsReassembled) {
    Connected c;
    ASSERT_TRUE(c.open());
    const ByteSet wire = fr::frameBody("0031", "split");
    // Cuts the header after 12 bytes, finishes it with 8 more, then sends the body; a count of -1
    // becomes npos, meaning the rest of the wire.
    for (const auto& [from, count] : {std::pair{0, 12}, {12, 8}, {20, -1}}) {
        ASSERT_TRUE(c.peer.write(qp::ByteView(wire).substr(from, count < 0 ? qp::ByteView::npos : count)));
        std::this_thread::sleep_for(50ms); // lets the client read each part on its own
    }
    ASSERT_TRUE(c.log.waitFor(1));
    EXPECT_EQ(c.log.seen()[0].data, "split");
    EXPECT_EQ(c.log.seen()[0].number, "0031");
}

TEST(RequestClient, IndexTwoAfterIndexZeroRestartsTheCollection) {
    Connected c;
    ASSERT_TRUE(c.open());
    const ByteSet longMessage = fr::buildMessage("0012", ByteSet(9000, 'x'));
    const ByteSet first = fr::buildFrames("0012", longMessage)[0];
    // The index-2 frame carries a complete short message of its own: delivered only if the
    // collection restarted with it.
    const ByteSet shortMessage = fr::buildMessage("0012", "fresh");
    ByteSet second = framed("0012", shortMessage);
    // Byte 12 is the lowest byte of the little-endian index field, so this makes the frame index
    // 2.
    second[12] = 2;
    ASSERT_TRUE(c.peer.write(first + second));
    ASSERT_TRUE(c.log.waitFor(1));
    // Receiving fresh shows the 9000-byte collection was abandoned rather than completed or mixed
    // in.
    EXPECT_EQ(c.log.seen()[0].data, "fresh");
}

TEST(RequestClient, OnlyTheFirstOfAppendedMessagesIsDelivered) {
    Connected c;
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.peer.write(framed("0011", "<Msg0011>2</Msg0011>ab<Msg0012>5</Msg0012>cdefg")));
    ASSERT_TRUE(c.log.waitFor(1));
    // A later message still arrives, so the cdefg tail did not disturb the stream.
    ASSERT_TRUE(c.peer.write(fr::frameBody("0013", "z")));
    ASSERT_TRUE(c.log.waitFor(2));
    const auto seen = c.log.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].data, "ab");
    EXPECT_EQ(seen[1].data, "z");
}

TEST(RequestClient, TwoTagsWithoutDigitsAskToDisconnect) {
    Connected c;
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.peer.write(framed("0011", "<Msg0011></Msg0011>")));
    ASSERT_TRUE(c.log.waitFor(1));
    // Status 0 asks the program to disconnect; the client also closes its end and raises nothing
    // more.
    EXPECT_EQ(c.log.seen()[0].status, 0);
    EXPECT_TRUE(c.peer.waitClosedByClient());
    EXPECT_TRUE(eventually([&] { return c.client->isClosed(); }));
    EXPECT_EQ(c.log.seen().size(), 1u);
}

TEST(RequestClient, SendsQueuedWhileTheSendThreadIsBusyGoOutInOrder) {
    // The peer reads almost nothing, so a message far larger than the socket buffers keeps the
    // send thread writing while two more are queued.
    Connected c(4096);
    ASSERT_TRUE(c.open());
    const ByteSet big(24 * 1024 * 1024, 'b');
    ASSERT_TRUE(c.client->send(big));
    // Seeing the first header means the send thread is already writing the 24 MiB message when the
    // next two are queued.
    ASSERT_EQ(c.peer.read(20).substr(0, 8), "EMSG0011"); // the send thread has taken it
    ASSERT_TRUE(c.client->send("older"));
    ASSERT_TRUE(c.client->send("newer"));

    const std::size_t bigWire = fr::frameBody("0011", big).size();
    // Drains the rest of the big message, less the 20 header bytes already read, before the two
    // short ones can follow.
    ASSERT_EQ(c.peer.read(bigWire - 20, 60s).size(), bigWire - 20);
    std::vector<std::pair<ByteSet, ByteSet>> got; // number, body
    while (got.size() < 2) {
        const auto m = c.peer.readMessage();
        ASSERT_TRUE(m.has_value());
        got.emplace_back(m->number, m->body);
    }
    // Numbers follow queue order: big took 0011, so older and newer get 0012 and 0013.
    EXPECT_EQ(got[0], (std::pair<ByteSet, ByteSet>{"0012", "older"}));
    EXPECT_EQ(got[1], (std::pair<ByteSet, ByteSet>{"0013", "newer"}));
}

// While the callback is busy with the first message, three more arrive and the server closes:
// they are delivered in arrival order, and the disconnect only after them.
TEST(RequestClient, EventsQueuedBehindABusyCallbackKeepTheirOrder) {
    std::mutex gate;
    Connected c;
    // The test holds the gate before opening, so the callback for m1 blocks until the unlock
    // below.
    std::unique_lock held(gate);
    ASSERT_TRUE(c.open([&](ClientEvent* event) {
        if (event->type == 1 && event->data == "m1") {
            std::lock_guard wait(gate); // until the test lets it go
        }
    }));
    ASSERT_TRUE(c.peer.write(fr::frameBody("0051", "m1")));
    // This wait succeeds while the hook is still blocked, so the log records m1 before the hook
    // runs.
    ASSERT_TRUE(c.log.waitFor(1));
    ASSERT_TRUE(c.peer.write(fr::frameBody("0052", "m2")));
    ASSERT_TRUE(c.peer.write(fr::frameBody("0053", "m3")));
    ASSERT_TRUE(c.peer.write(fr::frameBody("0054", "m4")));
    c.peer.closeConnection();
    std::this_thread::sleep_for(200ms); // let the receive thread queue all of it
    held.unlock();

    ASSERT_TRUE(c.log.waitFor(5));
    const auto seen = c.log.seen();
    ASSERT_EQ(seen.size(), 5u);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(seen[n].status, 1);
        EXPECT_EQ(seen[n].data, "m" + std::to_string(n + 1));
    }
    // The disconnect from the close comes last, after all four messages.
    EXPECT_EQ(seen[4].status, 0);
}

TEST(RequestClient, ConnectRefusals) {
    LoopbackPeer peer;
    uint16_t closedPort = 0;
    {
        // The listener is destroyed at the end of this block, leaving a port where nothing
        // listens.
        LoopbackPeer gone;
        closedPort = gone.port();
    }

    const struct {
        const char* name;
        int32_t port;
        std::string address;
    } cases[] = {
        {"port above range, no network", int32_t(peer.port()) + 65536, "127.0.0.1"},
        {"negative port", -1, "127.0.0.1"},
        {"unresolvable name", peer.port(), "no-such-host.invalid"},
        {"empty address", peer.port(), ""},
        {"nothing listening", closedPort, "127.0.0.1"},
    };
    // Each refusal must leave the client closed, with no connection reaching the peer and no
    // callback. The cases are a port beyond 16 bits, a negative port, a name that cannot resolve,
    // an empty address and a closed port.
    for (const auto& c : cases) {
        auto client = RequestClient::create();
        EventLog log;
        EXPECT_FALSE(client->connect(c.port, c.address, log.callbackFor(*client))) << c.name;
        EXPECT_TRUE(client->isClosed()) << c.name;
        EXPECT_FALSE(client->send("x")) << c.name;
        EXPECT_FALSE(peer.hasPendingConnection()) << c.name;
        EXPECT_TRUE(log.seen().empty()) << c.name;
    }
}

TEST(RequestClient, ClosedClientRefusesSendStatusAndFetch) {
    auto client = RequestClient::create();
    EXPECT_TRUE(client->isClosed());
    EXPECT_FALSE(client->send("early"));
    ClientEvent message;
    message.type = 1;
    message.length = 2;
    message.data = "hi";
    ClientEvent gone;
    ByteSet out = "untouched";
    // status gives -1 for any event on a closed client, even a well-formed message or a null
    // pointer.
    EXPECT_EQ(client->status(&message), -1);
    EXPECT_EQ(client->status(&gone), -1);
    EXPECT_EQ(client->status(nullptr), -1);
    EXPECT_FALSE(client->fetch(&message, out));
    // A failed fetch leaves the output buffer as it was.
    EXPECT_EQ(out, "untouched");
    client->disconnect(); // nothing to close
}

TEST(RequestClient, ConnectOnAnOpenClientChangesNothing) {
    Connected c;
    ASSERT_TRUE(c.open());
    LoopbackPeer other;
    EventLog otherLog;
    // Connect on an open client fails without trying the new address, and the first connection
    // carries on as before.
    EXPECT_FALSE(c.client->connect(other.port(), "127.0.0.1", otherLog.callbackFor(*c.client)));
    EXPECT_FALSE(other.hasPendingConnection());

    ASSERT_TRUE(c.client->send("still"));
    const auto m = c.peer.readMessage();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->body, "still");
    ASSERT_TRUE(c.peer.write(fr::frameBody("0050", "reply")));
    ASSERT_TRUE(c.log.waitFor(1));
    EXPECT_EQ(c.log.seen()[0].data, "reply");
    // The second callback was never installed, so it saw nothing.
    EXPECT_TRUE(otherLog.seen().empty());
}

TEST(RequestClient, PeerClosingGivesExactlyOneDisconnect) {
    Connected c;
    // -1 marks that the callback has not run yet; a connect inside the disconnect callback then
    // returns 0.
    std::atomic<int> connectInside{-1};
    ASSERT_TRUE(c.open([&](ClientEvent* event) {
        if (event->type == 0) {
            connectInside = c.client->connect(c.peer.port(), "127.0.0.1", [](ClientEvent*) {});
        }
    }));
    ASSERT_TRUE(c.client->send("first"));
    const auto first = c.peer.readMessage();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->number, "0011");
    c.peer.closeConnection();

    ASSERT_TRUE(c.log.waitFor(1));
    ASSERT_TRUE(eventually([&] { return c.client->isClosed(); }));
    EXPECT_EQ(c.log.seen().size(), 1u);
    EXPECT_EQ(c.log.seen()[0].status, 0); // still open while the callback ran
    EXPECT_EQ(connectInside, 0);
    // The connect tried inside the callback did not reach the peer.
    EXPECT_FALSE(c.peer.hasPendingConnection());
    EXPECT_FALSE(c.client->send("after"));

    // The next connect opens a new connection; the message counter carries on.
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.client->send("again"));
    const auto m = c.peer.readMessage();
    ASSERT_TRUE(m.has_value());
    // The disconnect does not reset the counter: the first connection used 0011, and this one
    // continues with 0012.
    EXPECT_EQ(m->number, "0012");
    EXPECT_EQ(m->body, "again");
    EXPECT_EQ(c.log.seen().size(), 1u);
}

TEST(RequestClient, DisconnectInsideTheCallbackDoesNotWaitForItself) {
    Connected c;
    std::atomic<bool> closedInside{false};
    ASSERT_TRUE(c.open([&](ClientEvent* event) {
        if (event->type == 1) {
            // Disconnect from inside the callback returns and closes the client instead of waiting
            // for the thread it is running on.
            c.client->disconnect();
            closedInside = c.client->isClosed();
        }
    }));
    ASSERT_TRUE(c.peer.write(fr::frameBody("0011", "bye")));
    ASSERT_TRUE(c.log.waitFor(1));
    EXPECT_TRUE(c.peer.waitClosedByClient());
    EXPECT_TRUE(eventually([&] { return closedInside.load(); }));
    EXPECT_FALSE(c.client->send("x"));

    // A closed-by-the-program connection raises no disconnect event; a new one works.
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.peer.write(fr::frameBody("0012", "hello again")));
    ASSERT_TRUE(c.log.waitFor(2));
    // Two events in all: the close the program asked for raised no disconnect event.
    EXPECT_EQ(c.log.seen().size(), 2u);
    EXPECT_EQ(c.log.seen()[1].data, "hello again");
}

TEST(RequestClient, DisconnectAndDestroyCloseQuietly) {
    Connected c;
    ASSERT_TRUE(c.open());
    c.client->disconnect();
    EXPECT_TRUE(c.client->isClosed());
    EXPECT_TRUE(c.peer.waitClosedByClient());
    EXPECT_FALSE(c.client->send("x"));

    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.client->send("queued"));
    c.client.reset(); // destroys an open client: workers joined, socket closed
    EXPECT_TRUE(c.peer.waitClosedByClient());
    // Neither the requested disconnect nor destroying the open client raised a callback.
    EXPECT_TRUE(c.log.seen().empty());
}

} // namespace
