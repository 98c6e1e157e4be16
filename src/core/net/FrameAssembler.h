#pragma once

#include "text/ByteSet.h"

#include <cstdint>
#include <vector>

namespace qp::framing {

// What the assembler found in the bytes it was fed.
struct AssemblerEvent {
    enum class Type {
        Message,    // a complete, valid message: `body` and `number` are set
        Disconnect, // a message whose tag carries body length 0: the peer asks us to disconnect
        Dropped,    // bytes that did not form a frame or a valid message were thrown away
        Fatal,      // a frame inside leftover bytes did not start with "EMSG": close the connection
    };
    Type type;
    ByteSet number;
    ByteSet body;
};

// Reassembles the frames of received bytes into messages, incrementally. Feed it whatever the
// socket returned; it buffers partial frames and collections of pieces.
//  - A buffer that starts with something other than "EMSG" is dropped whole; when those bytes
//    were left over behind a frame, the stream is out of step and the result is Fatal.
//  - Pieces of another message number, or whose index is not the previous plus one, restart
//    the collection with the new piece.
//  - Only the first message of a collected sequence is delivered; bytes behind its body are
//    ignored.
//  - A frame announcing a piece above 8192 bytes or a message above MAX_MESSAGE_BYTES is
//    dropped with everything buffered, so memory stays bounded whatever a peer sends.
class FrameAssembler {
public:
    std::vector<AssemblerEvent> feed(ByteView bytes);

    // After a long silence: forget partial frames and collected pieces.
    void dropPartial();

    // Bytes held for frames and pieces not yet complete.
    std::size_t bufferedBytes() const { return m_buffer.size() + m_collected.size(); }

    // After Fatal the assembler refuses further input until reset.
    bool failed() const { return m_failed; }
    void reset();

private:
    void addPiece(ByteView number, uint32_t total, uint32_t index, ByteView piece, std::vector<AssemblerEvent>& out);
    static void deliver(ByteView message, std::vector<AssemblerEvent>& out);

    ByteSet m_buffer;
    bool m_leftover = false; // m_buffer starts with bytes that followed a complete frame
    bool m_collecting = false;
    ByteSet m_number;
    uint32_t m_total = 0;
    uint32_t m_lastIndex = 0;
    ByteSet m_collected;
    bool m_failed = false;
};

} // namespace qp::framing
