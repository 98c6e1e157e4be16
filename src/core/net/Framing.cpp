#include "net/Framing.h"

#include "net/LittleEndian.h"
#include "text/Number.h"

#include <algorithm>

namespace qp::framing {

ByteSet MessageNumbers::next() {
    ++m_counter;
    if (m_counter > 9999) {
        m_counter = 10;
    }
    const ByteSet padded = "0000" + decimal(m_counter);
    return padded.substr(padded.size() - 4);
}

ByteSet buildMessage(ByteView number, ByteView body) {
    ByteSet message;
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

bool appendSingleFramePrefix(ByteSet& out, ByteView number, std::size_t bodyBytes) {
    const ByteSet length = decimal(static_cast<int64_t>(bodyBytes));
    const std::size_t total = 2 * (4 + number.size() + 1) + 1 + length.size() + bodyBytes; // tags + body
    if (total > MAX_PIECE_BYTES) {
        return false;
    }
    out.append(FRAME_MAGIC).append(number.substr(0, 4));
    le::putU32(out, static_cast<uint32_t>(total));
    le::putU32(out, 0);
    le::putU32(out, static_cast<uint32_t>(total));
    out.append("<Msg").append(number).append(">").append(length).append("</Msg").append(number).append(">");
    return true;
}

} // namespace qp::framing
