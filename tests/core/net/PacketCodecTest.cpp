/*
 * Drives PacketCodec over a Unix socket pair. The fixture gives the codec one end, made
 * non-blocking, and writes to or closes the other end itself, while each ClientEvent the codec
 * raises is appended to a vector. readMessage returns 1 when it raised an event (type 1 for a
 * message, 0 for a disconnect request) and 0 when input was dropped or incomplete. It returns -1
 * when the stream fell out of step or the peer closed, even after delivering a message. Writes are
 * checked by reading the peer end and reassembling it with FrameAssembler.
 */
#include "net/PacketCodec.h"

#include "net/Framing.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace fr = qp::framing;
using qp::ByteSet;
using qp::ClientEvent;
using qp::PacketCodec;

namespace {

// A codec on one end of a socket pair; the test holds the other end.
struct CodecFixture {
    explicit CodecFixture(PacketCodec::Timing timing = {}) {
        int ends[2];
        // SOCK_CLOEXEC keeps both descriptors out of any child process.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        socket.adopt(ends[0]);
        // Only the codec's end is non-blocking; the test's end stays blocking.
        EXPECT_TRUE(socket.setNonBlocking());
        peer = ends[1];
        codec = std::make_unique<PacketCodec>(
            socket, numbers, [this](ClientEvent&& e) { events.push_back(std::move(e)); }, timing);
    }
    // Closing the peer here covers tests that never close it themselves.
    ~CodecFixture() { closePeer(); }
    void write(qp::ByteView bytes) { ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void closePeer() {
        if (peer >= 0)
            ::close(peer);
        peer = -1;
    }

    qp::Socket socket;
    fr::MessageNumbers numbers;
    int peer = -1;
    std::vector<ClientEvent> events;
    // Declared after socket, numbers and events, so it is destroyed before the objects its
    // constructor was given and its callback appends to.
    std::unique_ptr<PacketCodec> codec;
};

// Joins every frame, so even malformed message text arrives correctly framed.
ByteSet framed(qp::ByteView message) {
    ByteSet wire;
    for (const auto& f : fr::buildFrames("0011", message))
        wire += f;
    return wire;
}

TEST(PacketCodec, ReadResults) {
    const struct {
        const char* name;
        ByteSet wire;
        bool peerCloses;
        int result;
        std::vector<int> types;
    } cases[] = {
        {"message", fr::frameBody("0011", "abc"), false, 1, {1}},
        {"two tags without digits", framed("<Msg0011></Msg0011>"), false, 1, {0}},
        {"not a frame", ByteSet(25, 'Q'), false, 0, {}},
        {"invalid message", framed("<Msg0011>9</Msg0011>ab"), false, 0, {}},
        {"not a frame behind a frame", fr::frameBody("0011", "ok") + ByteSet(20, 'Q'), false, -1, {1}},
        {"peer closed", "", true, -1, {}},
    };
    for (const auto& c : cases) {
        CodecFixture f;
        if (!c.wire.empty())
            f.write(c.wire);
        if (c.peerCloses)
            f.closePeer();
        // Result and event types are checked together because a -1 can follow a delivered message,
        // as in the not-a-frame-behind-a-frame case.
        EXPECT_EQ(f.codec->readMessage(), c.result) << c.name;
        std::vector<int> types;
        for (const auto& e : f.events)
            types.push_back(e.type);
        EXPECT_EQ(types, c.types) << c.name;
    }
}

TEST(PacketCodec, ReadDeliversBodyAndNumber) {
    CodecFixture f;
    f.write(fr::frameBody("0042", "hello"));
    ASSERT_EQ(f.codec->readMessage(), 1);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].type, 1);
    // length is the body size, 5 for hello, not the framed size.
    EXPECT_EQ(f.events[0].length, 5);
    EXPECT_EQ(f.events[0].data, "hello");
    EXPECT_EQ(f.events[0].messageNumber, "0042");
}

TEST(PacketCodec, LongSilenceDropsAPartlyReceivedMessage) {
    CodecFixture f(PacketCodec::Timing{5, 20});
    const ByteSet wire = fr::frameBody("0011", ByteSet(100, 'x'));
    f.write(wire.substr(0, 30));
    // Only 30 of the 142 framed bytes (20 header, 122 tagged message) have arrived, so nothing is
    // delivered.
    EXPECT_EQ(f.codec->readMessage(), 0);
    // Had the first 30 bytes been kept, these would complete the message.
    f.write(wire.substr(30));
    // Without the first 30 bytes the rest forms no message, so it is not delivered either.
    EXPECT_EQ(f.codec->readMessage(), 0);
    EXPECT_TRUE(f.events.empty());
    // A complete copy sent afterwards is delivered, so the codec has recovered.
    f.write(wire);
    EXPECT_EQ(f.codec->readMessage(), 1);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].data, ByteSet(100, 'x'));
}

TEST(PacketCodec, PartialWritesContinueUntilTheMessageIsOut) {
    CodecFixture f;
    // 3 MiB plus 7 bytes forces many partial writes. The pattern shifts with the position, so
    // misplaced or repeated chunks would not compare equal.
    ByteSet body(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 131 + (i >> 13));
    ByteSet received;
    // Drains the peer end until EOF so that the codec's writes keep progressing.
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(f.peer, buffer, sizeof buffer)) > 0)
            received.append(buffer, std::size_t(n));
    });
    EXPECT_TRUE(f.codec->writeMessage(body));
    // Shutting down the codec's end gives the reader its EOF once the write has returned.
    f.socket.shutdownBoth();
    reader.join();

    fr::FrameAssembler assembler;
    const auto found = assembler.feed(received);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].number, "0011");
    EXPECT_TRUE(found[0].body == body);
}

TEST(PacketCodec, WritesThatCannotProceedAreAbandoned) {
    CodecFixture f(PacketCodec::Timing{5, 20});
    // An empty message is refused before a number is taken, so the counter stays at 10.
    EXPECT_FALSE(f.codec->writeMessage("")); // nothing sent, no number used
    EXPECT_EQ(f.numbers.counter(), 10);

    // The peer takes nothing: far more than any socket buffer holds.
    EXPECT_FALSE(f.codec->writeMessage(ByteSet(24 * 1024 * 1024, 'z')));
    EXPECT_EQ(f.numbers.counter(), 11);

    f.closePeer();
    // After the peer closes, a write fails too.
    EXPECT_FALSE(f.codec->writeMessage("after close"));
}

} // namespace
