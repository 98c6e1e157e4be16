#pragma once

#include "text/ByteSet.h"

#include <array>
#include <cstdint>
#include <vector>

// The bytes on the TCP stream, in both directions: a message is a text tag
// "<Msg0011>5</Msg0011>" followed by the body, cut into "EMSG" frames of at most 8192 bytes
// each behind a 20-byte header. No sockets here: the client and the server share this code.
namespace qp::framing {

inline constexpr std::size_t FRAME_HEADER_BYTES = 20;
inline constexpr std::size_t MAX_PIECE_BYTES = 8192;
inline constexpr ByteView FRAME_MAGIC = "EMSG";

// One message (tags + body) larger than this is refused by the receiver.
inline constexpr uint32_t MAX_MESSAGE_BYTES = 16u * 1024u * 1024u;

// The sender's message counter: starts at 10, so the first message is "0011"; after "9999"
// comes "0010". Not thread-safe on its own; each sender owns one.
class MessageNumbers {
public:
    // Advances the counter and returns the four-digit message number.
    ByteSet next();
    // Advances the counter and returns it; its message number is numberDigits(counter).
    int32_t advance();
    int32_t counter() const { return m_counter; }

private:
    int32_t m_counter = 10;
};

// The four digits of the message number of counter `counter` (the last four of "0000" and it).
std::array<char, 4> numberDigits(int32_t counter);

// The message "<Msg" + number + ">" + length + "</Msg" + number + ">" + body.
ByteSet buildMessage(ByteView number, ByteView body);

// The 20-byte header of one frame: "EMSG", the message number, the message's total length, the
// frame's index and its piece length (little-endian).
ByteSet frameHeader(ByteView number, uint32_t total, uint32_t index, uint32_t pieceLength);

// The message cut into frames, all built before anything is written.
std::vector<ByteSet> buildFrames(ByteView number, ByteView message);

// Shorthand: number, message and frames joined into the bytes to write.
ByteSet frameBody(ByteView number, ByteView body);

// What goes in front of a body of `bodyBytes` bytes when its message fits in one frame (the
// frame header and the message's tags), appended to `out`, so that one body can be written
// behind the prefixes of many connections. False, and nothing appended, when the message needs
// more than one frame or `number` is not four digits (frameBody builds those).
bool appendSingleFramePrefix(ByteSet& out, ByteView number, std::size_t bodyBytes);

// Whether the message of a body of `bodyBytes` bytes fits in one frame (appendSingleFramePrefix
// prefixes it).
bool fitsOneFrame(std::size_t bodyBytes);

} // namespace qp::framing
