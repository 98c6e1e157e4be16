/*
 * Builds the wire form of outgoing messages. A message is a "<MsgNNNN>" tag, the body's decimal
 * length, a "</MsgNNNN>" tag and then the body. The message is cut into pieces of at most
 * MAX_PIECE_BYTES, each behind a frame header carrying the magic, the number and the little-endian
 * total, index and piece length. MessageNumbers hands out the four-digit numbers, and frameBody
 * does the whole path for a body of any size. fitsOneFrame and appendSingleFramePrefix write a
 * one-piece message's header and tags straight into an output buffer.
 */
#include "net/Framing.h"

#include "net/LittleEndian.h"
#include "text/Number.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace qp::framing {

int32_t MessageNumbers::advance() {
    ++m_counter;
    // After 9999 the counter wraps to 10, so the next number is "0010".
    if (m_counter > 9999) {
        m_counter = 10;
    }
    return m_counter;
}

ByteSet MessageNumbers::next() {
    const auto digits = numberDigits(advance());
    return ByteSet(digits.data(), digits.size());
}

std::array<char, 4> numberDigits(int32_t counter) {
    // Keeps the four lowest decimal digits with leading zeros: 42 gives "0042", and a value above
    // 9999 loses its higher digits.
    return {static_cast<char>('0' + counter / 1000 % 10), static_cast<char>('0' + counter / 100 % 10),
            static_cast<char>('0' + counter / 10 % 10), static_cast<char>('0' + counter % 10)};
}

ByteSet buildMessage(ByteView number, ByteView body) {
    ByteSet message;
    // The 32 extra bytes cover the two tags (19 bytes) and up to 13 length digits.
    message.reserve(body.size() + 32);
    message.append("<Msg").append(number).append(">");
    message.append(decimal(static_cast<int64_t>(body.size())));
    message.append("</Msg").append(number).append(">");
    message.append(body);
    return message;
}

ByteSet frameHeader(ByteView number, uint32_t total, uint32_t index, uint32_t pieceLength) {
    ByteSet header;
    header.reserve(FRAME_HEADER_BYTES);
    header.append(FRAME_MAGIC).append(number.substr(0, 4));
    le::putU32(header, total);
    le::putU32(header, index);
    le::putU32(header, pieceLength);
    return header;
}

std::vector<ByteSet> buildFrames(ByteView number, ByteView message) {
    std::vector<ByteSet> frames;
    const auto total = static_cast<uint32_t>(message.size());
    uint32_t index = 0;
    // Example, with pieces of P bytes: a message of 2.5 P gives frames of P, P and 0.5 P with
    // indices 0, 1 and 2. Each of their headers carries the whole message length as total.
    for (std::size_t offset = 0; offset < message.size(); offset += MAX_PIECE_BYTES, ++index) {
        const ByteView piece = message.substr(offset, MAX_PIECE_BYTES);
        ByteSet frame = frameHeader(number, total, index, static_cast<uint32_t>(piece.size()));
        frame.append(piece);
        frames.push_back(std::move(frame));
    }
    return frames;
}

ByteSet frameBody(ByteView number, ByteView body) {
    ByteSet out;
    for (const ByteSet& frame : buildFrames(number, buildMessage(number, body))) {
        out += frame;
    }
    return out;
}

namespace {

// The bytes of a message of `bodyBytes` behind a four-digit number: its tags and the body.
std::size_t singleMessageBytes(std::size_t bodyBytes, std::size_t lengthDigits) {
    // The 19 tag bytes are "<Msg" + number + ">" (9) plus "</Msg" + number + ">" (10), so a
    // 100-byte body gives 19 + 3 + 100 = 122.
    return 2 * (4 + 4 + 1) + 1 + lengthDigits + bodyBytes;
}

} // namespace

bool fitsOneFrame(std::size_t bodyBytes) {
    char length[24];
    const auto [lengthEnd, error] = std::to_chars(length, length + sizeof length, bodyBytes);
    return error == std::errc() &&
           singleMessageBytes(bodyBytes, static_cast<std::size_t>(lengthEnd - length)) <= MAX_PIECE_BYTES;
}

bool appendSingleFramePrefix(ByteSet& out, ByteView number, std::size_t bodyBytes) {
    // Written for every message to every connection: built on the stack and appended at once.
    if (number.size() != 4) {
        return false; // not a number MessageNumbers makes: frameBody builds the frames
    }
    char length[24];
    const auto [lengthEnd, error] = std::to_chars(length, length + sizeof length, bodyBytes);
    const ByteView lengthText(length, static_cast<std::size_t>(lengthEnd - length));
    const std::size_t total = singleMessageBytes(bodyBytes, lengthText.size()); // tags + body
    if (error != std::errc() || total > MAX_PIECE_BYTES) {
        return false;
    }
    // Room for the header, both tags (at most 20 bytes) and the longest length text.
    char prefix[FRAME_HEADER_BYTES + 2 * 10 + sizeof length];
    char* at = prefix;
    const auto put = [&at](ByteView bytes) {
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    };
    put(FRAME_MAGIC);
    put(number);
    // The message fits one piece, so total and piece length are equal and the index is 0. The body
    // is not written here: the caller must append exactly bodyBytes of body behind the prefix, or
    // the announced lengths will not match.
    at = le::writeU32(at, static_cast<uint32_t>(total));
    at = le::writeU32(at, 0);
    at = le::writeU32(at, static_cast<uint32_t>(total));
    put("<Msg");
    put(number);
    put(">");
    put(lengthText);
    put("</Msg");
    put(number);
    put(">");
    // On a false return nothing has been appended to out, so the caller can build the frames with
    // frameBody instead.
    out.append(prefix, static_cast<std::size_t>(at - prefix));
    return true;
}

} // namespace qp::framing
