/*
 * Checks the framing layer: message numbering, how a message is wrapped in its Msg tags and cut
 * into frames of at most 8192 bytes behind a 20-byte header, and how FrameAssembler turns
 * arbitrarily split input back into events. The events seen are Message, Dropped, Disconnect and
 * Fatal. Dropped input leaves the assembler usable, while a Fatal leaves it failed and deaf to
 * later input.
 */
#include "net/Framing.h"
#include "net/FrameAssembler.h"
#include "text/Hex.h"

#include <gtest/gtest.h>

namespace fr = qp::framing;
using qp::ByteSet;
using Type = fr::AssemblerEvent::Type;

namespace {

using fr::frameHeader;

// Reduces events to their types so a whole sequence can be compared against one expected list;
// bodies are checked separately where needed.
std::vector<Type> types(const std::vector<fr::AssemblerEvent>& events) {
    std::vector<Type> out;
    for (const auto& e : events)
        out.push_back(e.type);
    return out;
}

TEST(Framing, MessageNumbersWrap) {
    fr::MessageNumbers numbers;
    // A fresh counter hands out 0011 first.
    EXPECT_EQ(numbers.next(), "0011");
    // Skips ahead so the next call returns the highest number.
    while (numbers.counter() < 9998)
        numbers.next();
    EXPECT_EQ(numbers.next(), "9999");
    // After 9999 the count restarts at 0010 rather than 0000.
    EXPECT_EQ(numbers.next(), "0010");
    EXPECT_EQ(numbers.next(), "0011");
}

TEST(Framing, AbcdeIsOne45ByteFrame) {
    EXPECT_EQ(fr::buildMessage("0011", "abcde"), "<Msg0011>5</Msg0011>abcde");
    // The 25-byte message (9 bytes of opening tag, the digit, 10 bytes of closing tag, 5 body
    // bytes) plus the 20-byte header gives 45 bytes in one frame.
    EXPECT_EQ(qp::toHex(fr::frameBody("0011", "abcde")), "454D534730303131190000000000000019000000"
                                                         "3C4D73673030313"
                                                         "13E353C2F4D7367303031313E6162636465");
}

TEST(Framing, FrameBoundaries) {
    // 8192 bytes is the largest piece one frame carries; one byte more needs a second frame.
    for (std::size_t size : {8192u, 8193u}) {
        const ByteSet message(size, 'm');
        const auto frames = fr::buildFrames("0042", message);
        ASSERT_EQ(frames.size(), size == 8192 ? 1u : 2u);
        // The first header states the whole size, index 0 and a full 8192-byte piece.
        EXPECT_EQ(frames[0].substr(0, 20), frameHeader("0042", size, 0, 8192));
        if (size == 8193) {
            // The second frame holds only the leftover byte: index 1, piece size 1.
            EXPECT_EQ(frames[1], frameHeader("0042", 8193, 1, 1) + "m");
        }
    }
}

// A shared body behind one connection's prefix is the same bytes as the message framed for it
// alone, up to the largest message that fits one frame; beyond it the prefix is refused.
TEST(Framing, SingleFramePrefixMatchesFrameBody) {
    // Messages add 19 tag bytes plus the length digits. 8169 gives 19+4+8169 = 8192, the largest
    // single frame. 8170 gives 8193 and 20000 gives 20024, so both are refused.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{99}, std::size_t{8169},
                                   std::size_t{8170}, std::size_t{8171}, std::size_t{20000}}) {
        const ByteSet body(size, 'x');
        ByteSet prefix = "kept";
        const bool single = fr::appendSingleFramePrefix(prefix, "0042", body.size());
        const ByteSet whole = fr::frameBody("0042", body);
        // The prefix is accepted exactly when the whole framing is one header plus the tagged
        // message; an extra header means more than one frame.
        EXPECT_EQ(single, whole.size() == fr::FRAME_HEADER_BYTES + 19 + std::to_string(size).size() + size) << size;
        if (single) {
            // Dropping the 4 bytes of kept shows that the appended prefix plus the body reproduces
            // frameBody byte for byte.
            EXPECT_EQ(prefix.substr(4) + body, whole) << size;
        } else {
            // A refused prefix leaves the buffer as it was.
            EXPECT_EQ(prefix, "kept") << size;
        }
    }
}

TEST(Assembler, RoundTripsAndBigMessages) {
    // Sizes cover one frame (1, and 8160, which the tags make 8183 bytes) and several frames: 8200
    // becomes 8223 bytes in two frames, and 30000 becomes 30024 in four.
    for (std::size_t size : {1u, 8160u, 8200u, 30000u}) {
        const ByteSet body(size, 'b');
        fr::FrameAssembler assembler;
        const ByteSet wire = fr::frameBody("0077", body);
        std::vector<fr::AssemblerEvent> events;
        // Feeding 1000 bytes at a time splits headers and pieces across calls.
        for (std::size_t i = 0; i < wire.size(); i += 1000) {
            for (auto& e : assembler.feed(qp::ByteView(wire).substr(i, 1000)))
                events.push_back(std::move(e));
        }
        ASSERT_EQ(types(events), std::vector<Type>{Type::Message}) << size;
        EXPECT_EQ(events[0].body, body);
        EXPECT_EQ(events[0].number, "0077");
        // Nothing stays buffered once the message is delivered.
        EXPECT_EQ(assembler.bufferedBytes(), 0u);
    }
}

TEST(Assembler, HeaderSplitOverTwoReads) {
    fr::FrameAssembler assembler;
    const ByteSet wire = fr::frameBody("0011", "abcde");
    // 12 bytes are not yet a header, and 8 more complete it with no body, so neither call yields
    // an event.
    EXPECT_TRUE(assembler.feed(qp::ByteView(wire).substr(0, 12)).empty());
    EXPECT_TRUE(assembler.feed(qp::ByteView(wire).substr(12, 8)).empty());
    const auto events = assembler.feed(qp::ByteView(wire).substr(20));
    ASSERT_EQ(types(events), std::vector<Type>{Type::Message});
    EXPECT_EQ(events[0].body, "abcde");
}

TEST(Assembler, CollectionRules) {
    // 9000 body bytes plus 24 tag bytes make 9024, cut as 8192 and 832.
    const ByteSet message = fr::buildMessage("0012", ByteSet(9000, 'x')); // two pieces
    const ByteSet piece0 = message.substr(0, 8192);
    const ByteSet piece1 = message.substr(8192);
    const uint32_t total = static_cast<uint32_t>(message.size());
    {
        // Index 2 after index 0 restarts the collection with the index-2 piece; index 1 then
        // does not complete the message.
        fr::FrameAssembler a;
        EXPECT_TRUE(a.feed(frameHeader("0012", total, 0, 8192) + piece0).empty());
        EXPECT_TRUE(a.feed(frameHeader("0012", total, 2, 8192) + piece0).empty());
        EXPECT_TRUE(a.feed(frameHeader("0012", total, 1, piece1.size()) + piece1).empty());
    }
    {
        // Another message number restarts too; the new message completes on its own.
        fr::FrameAssembler a;
        EXPECT_TRUE(a.feed(frameHeader("0012", total, 0, 8192) + piece0).empty());
        // The 0013 message fits one frame, so it completes at once and the half-collected 0012 is
        // given up.
        const auto events = a.feed(fr::frameBody("0013", "hi"));
        ASSERT_EQ(types(events), std::vector<Type>{Type::Message});
        EXPECT_EQ(events[0].body, "hi");
    }
}

TEST(Assembler, MessageValidation) {
    const struct {
        const char* name;
        ByteSet message;
        std::vector<Type> expected;
        ByteSet body;
    } cases[] = {
        {"two tags, no digits", "<Msg0011></Msg0011>", {Type::Disconnect}, ""},
        {"zero length", "<Msg0011>0</Msg0011>", {Type::Disconnect}, ""},
        {"second message appended", "<Msg0011>2</Msg0011>ab<Msg0012>5</Msg0012>cdefg", {Type::Message}, "ab"},
        {"no tag", "<Xyz0011>2</Msg0011>ab", {Type::Dropped}, ""},
        {"letters in length", "<Msg0011>2a</Msg0011>ab", {Type::Dropped}, ""},
        {"shorter than claimed", "<Msg0011>9</Msg0011>ab", {Type::Dropped}, ""},
        {"too short", "<Msg0011>1</Msg>", {Type::Dropped}, ""},
        {"huge claimed length", "<Msg0011>99999999999999999999</Msg0011>ab", {Type::Dropped}, ""},
    };
    // Each message is framed validly, so only its tag contents decide the outcome. An empty or
    // zero length asks to disconnect, and a malformed tag or length is dropped. Twenty nines
    // exceed any 64-bit length and are dropped rather than wrapping. Text after the first
    // message's claimed length is ignored.
    for (const auto& c : cases) {
        fr::FrameAssembler a;
        ByteSet wire;
        for (const auto& f : fr::buildFrames("0011", c.message))
            wire += f;
        const auto events = a.feed(wire);
        EXPECT_EQ(types(events), c.expected) << c.name;
        if (!events.empty() && events[0].type == Type::Message) {
            EXPECT_EQ(events[0].body, c.body) << c.name;
        }
    }
}

TEST(Assembler, BadMagicDropsOrFails) {
    fr::FrameAssembler fresh;
    // 25 bytes of garbage on a fresh assembler are dropped, and the next valid frame still gets
    // through.
    EXPECT_EQ(types(fresh.feed(ByteSet(25, 'Q'))), std::vector<Type>{Type::Dropped});
    EXPECT_EQ(types(fresh.feed(fr::frameBody("0011", "ok"))), std::vector<Type>{Type::Message});

    // 20+ bytes behind a complete frame that are not a frame: the stream is out of step.
    fr::FrameAssembler behind;
    EXPECT_EQ(types(behind.feed(fr::frameBody("0011", "ok") + ByteSet(20, 'Q'))),
              (std::vector<Type>{Type::Message, Type::Fatal}));
    // Once failed, the assembler yields no events for anything fed later.
    EXPECT_TRUE(behind.failed());
    EXPECT_TRUE(behind.feed(fr::frameBody("0012", "ok")).empty());
}

TEST(Assembler, OversizedFramesAreRefusedWithoutBuffering) {
    fr::FrameAssembler a;
    // A piece size above 8192 is refused from the header alone.
    EXPECT_EQ(types(a.feed(frameHeader("0011", 100, 0, 8193))), std::vector<Type>{Type::Dropped});
    // A total of 0xFFFFFFFF is refused as well, and its 10 piece bytes are not kept.
    EXPECT_EQ(types(a.feed(frameHeader("0011", 0xFFFFFFFF, 0, 10) + "0123456789")), std::vector<Type>{Type::Dropped});
    EXPECT_EQ(a.bufferedBytes(), 0u);
    // A header announcing an 8000-byte piece with none of it yet leaves a partial collection for
    // dropPartial to clear.
    a.feed(frameHeader("0011", 50, 0, 8000));
    a.dropPartial();
    EXPECT_EQ(a.bufferedBytes(), 0u);
}

} // namespace
