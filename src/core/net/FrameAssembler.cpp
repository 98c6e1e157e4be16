/*
 * Turns a byte stream into messages in stages. feed cuts complete frames out of m_buffer and
 * passes each piece to addPiece. addPiece collects consecutive pieces of one message number until
 * their length reaches the announced total, and deliver then checks the message's tags and
 * extracts its body. Each call returns the events found during that call, while partial frames and
 * partial collections stay in the member state between calls. A Fatal result sets m_failed, and
 * feed then returns nothing until reset.
 */
#include "net/FrameAssembler.h"

#include "net/Framing.h"
#include "net/LittleEndian.h"

#include <cstring>

namespace qp::framing {

void FrameAssembler::dropPartial() {
    m_buffer.clear();
    m_leftover = false;
    m_collecting = false;
    m_collected.clear();
}

void FrameAssembler::reset() {
    dropPartial();
    m_failed = false;
}

std::vector<AssemblerEvent> FrameAssembler::feed(ByteView bytes) {
    std::vector<AssemblerEvent> out;
    if (m_failed) {
        return out;
    }
    m_buffer.append(bytes);
    std::size_t pos = 0;
    // The header holds the magic at offset 0, the number at 4, and the little-endian total, index
    // and piece length at 8, 12 and 16; the piece follows the header.
    while (m_buffer.size() - pos >= FRAME_HEADER_BYTES) {
        const char* header = m_buffer.data() + pos;
        if (std::memcmp(header, FRAME_MAGIC.data(), 4) != 0) {
            // Bad magic at the very start of a buffer with nothing before it is only dropped.
            // Behind a frame consumed in this call, or in bytes left over behind an earlier frame,
            // it means the stream lost step. Events already produced in this call stay in the
            // result.
            const bool fatal = m_leftover || pos > 0;
            dropPartial();
            pos = 0;
            if (fatal) {
                m_failed = true;
                out.push_back({AssemblerEvent::Type::Fatal, {}, {}});
            } else {
                out.push_back({AssemblerEvent::Type::Dropped, {}, {}});
            }
            return out;
        }
        const uint32_t total = le::getU32(header + 8);
        const uint32_t index = le::getU32(header + 12);
        const uint32_t pieceLength = le::getU32(header + 16);
        // Checked before waiting for the piece, so a header announcing a huge piece cannot make
        // the buffer grow towards it.
        if (pieceLength > MAX_PIECE_BYTES || total > MAX_MESSAGE_BYTES) {
            dropPartial();
            out.push_back({AssemblerEvent::Type::Dropped, {}, {}});
            return out;
        }
        if (m_buffer.size() - pos < FRAME_HEADER_BYTES + pieceLength) {
            // The piece has not fully arrived; the header stays buffered and is read again on the
            // next feed.
            break;
        }
        const ByteSet number(header + 4, 4);
        addPiece(number, total, index, ByteView(header + FRAME_HEADER_BYTES, pieceLength), out);
        pos += FRAME_HEADER_BYTES + pieceLength;
    }
    // Consumed frames are removed in one erase at the end instead of one erase per frame.
    m_buffer.erase(0, pos);
    if (pos > 0) {
        // Updated only when a frame was consumed. When none was, the buffer still starts where it
        // did before, and its old status still holds.
        m_leftover = !m_buffer.empty();
    }
    return out;
}

void FrameAssembler::addPiece(ByteView number, uint32_t total, uint32_t index, ByteView piece,
                              std::vector<AssemblerEvent>& out) {
    // A piece of another number, or one out of order (index 3 after 1), ends the collection so
    // far; the new piece then starts a fresh collection whatever its index.
    if (m_collecting && (number != m_number || index != m_lastIndex + 1)) {
        m_collecting = false;
        m_collected.clear();
    }
    if (!m_collecting) {
        m_collecting = true;
        m_number = ByteSet(number);
        m_total = total;
        m_collected.clear();
    }
    m_lastIndex = index;
    m_collected.append(piece);
    // Example: total 10000 with pieces of 8192 and 1808 bytes. The first leaves 8192 < 10000 and
    // waits; the second reaches 10000 exactly, and the message is delivered.
    if (m_collected.size() == m_total) {
        deliver(m_collected, out);
    } else if (m_collected.size() < m_total) {
        return;
    } else {
        out.push_back({AssemblerEvent::Type::Dropped, {}, {}}); // pieces overran the total
    }
    m_collecting = false;
    m_collected.clear();
}

void FrameAssembler::deliver(ByteView message, std::vector<AssemblerEvent>& out) {
    const auto drop = [&] { out.push_back({AssemblerEvent::Type::Dropped, {}, {}}); };
    // The two tags alone ("<Msg0011></Msg0011>", 19 bytes) are the shortest message: they ask
    // for a disconnect.
    if (message.size() < 19 || message.substr(0, 4) != "<Msg") {
        return drop();
    }
    const ByteSet tagNumber(message.substr(4, 4));
    // The length digits start right after the nine bytes "<MsgNNNN>" and run to the next '<'. With
    // no '<' they run to the end, and the size check below then always drops the message.
    std::size_t end = message.find('<', 9);
    if (end == ByteView::npos) {
        end = message.size();
    }
    const ByteView digits = message.substr(9, end - 9);
    uint64_t bodyLength = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return drop();
        }
        // Stops growing once past MAX_MESSAGE_BYTES, so a long run of digits cannot overflow. Such
        // a length exceeds any collected message, which is at most MAX_MESSAGE_BYTES, so the
        // message is dropped below.
        if (bodyLength <= MAX_MESSAGE_BYTES) {
            bodyLength = bodyLength * 10 + static_cast<uint64_t>(c - '0');
        }
    }
    // Example: "<Msg0012>5</Msg0012>hello" has one digit, so the header is 9 + 1 + 10 = 20 bytes
    // and the body is "hello"; bytes behind the body are ignored. The closing tag's bytes are
    // counted but not compared.
    const std::size_t headerLength = 9 + digits.size() + 10;
    if (message.size() < headerLength || message.size() - headerLength < bodyLength) {
        return drop();
    }
    if (bodyLength == 0) {
        out.push_back({AssemblerEvent::Type::Disconnect, tagNumber, {}});
        return;
    }
    out.push_back({AssemblerEvent::Type::Message, tagNumber, ByteSet(message.substr(headerLength, bodyLength))});
}

} // namespace qp::framing
