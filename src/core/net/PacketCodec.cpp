/*
 * Each message is numbered, framed in full, then written frame by frame; incoming bytes are fed to
 * the frame assembler, whose events become client events for the sink. Both directions count
 * consecutive timed-out socket waits against idleLimit and reset the count on any progress. The
 * assembler keeps a partly received frame between readMessage calls.
 */
#include "net/PacketCodec.h"

#include <algorithm>
#include <array>

namespace qp {

PacketCodec::PacketCodec(const Socket& socket, framing::MessageNumbers& numbers, EventSink queueEvent)
    : PacketCodec(socket, numbers, std::move(queueEvent), Timing{}) {}

PacketCodec::PacketCodec(const Socket& socket, framing::MessageNumbers& numbers, EventSink queueEvent, Timing timing)
    : m_socket(socket), m_numbers(numbers), m_queueEvent(std::move(queueEvent)), m_timing(timing) {}

bool PacketCodec::writeMessage(ByteView body) {
    if (body.empty()) {
        return false;
    }
    // The number is taken before anything is written, so an abandoned or failed write still
    // advances the shared counter.
    const ByteSet number = m_numbers.next();
    const std::vector<ByteSet> frames = framing::buildFrames(number, framing::buildMessage(number, body));
    // Counted across all frames of the message: with the defaults, 21 one-second timeouts in a row
    // abandon it.
    int idle = 0;
    for (const ByteSet& frame : frames) {
        std::size_t offset = 0;
        bool writable = true; // a socket that just took bytes is tried again before waiting
        while (offset < frame.size()) {
            if (!writable) {
                const Socket::Wait wait = m_socket.waitWritable(m_timing.waitMillis);
                if (wait == Socket::Wait::Error) {
                    return false;
                }
                if (wait == Socket::Wait::Timeout) {
                    if (++idle > m_timing.idleLimit) {
                        return false;
                    }
                    continue;
                }
            }
            const Socket::IoResult written = m_socket.send(frame.data() + offset, frame.size() - offset);
            if (written.status != Socket::Io::Done && written.status != Socket::Io::WouldBlock) {
                return false;
            }
            // A WouldBlock or a zero-byte Done leaves offset where it was and forces a wait before
            // the next send.
            writable = written.status == Socket::Io::Done && written.bytes > 0;
            if (writable) {
                offset += written.bytes;
                idle = 0;
            }
        }
    }
    return true;
}

int PacketCodec::readMessage() {
    std::array<char, READ_BYTES> buffer;
    int idle = 0;
    for (;;) {
        const Socket::Wait wait = m_socket.waitReadable(m_timing.waitMillis);
        if (wait == Socket::Wait::Error) {
            return -1;
        }
        if (wait == Socket::Wait::Timeout) {
            if (++idle > m_timing.idleLimit) {
                // A long silence gives up only the partial message; the connection itself is kept
                // and 0 is returned.
                m_assembler.dropPartial();
                return 0;
            }
            continue;
        }
        const Socket::IoResult read = m_socket.receive(buffer.data(), buffer.size());
        // Readable but nothing to take: wait again without counting it as idle.
        if (read.status == Socket::Io::WouldBlock) {
            continue;
        }
        if (read.status != Socket::Io::Done) {
            return -1;
        }
        idle = 0;
        // Message and Disconnect set 1, Dropped raises -2 to 0, so a read that drops a frame and
        // then completes a message returns 1. Fatal returns -1 at once, even after events of the
        // same read were queued.
        int result = -2; // nothing found yet: read on
        for (framing::AssemblerEvent& found : m_assembler.feed(ByteView(buffer.data(), read.bytes))) {
            switch (found.type) {
            case framing::AssemblerEvent::Type::Message: {
                ClientEvent event;
                event.type = 1;
                event.length = static_cast<int32_t>(found.body.size());
                event.data = std::move(found.body);
                event.messageNumber = std::move(found.number);
                m_queueEvent(std::move(event));
                result = 1;
                break;
            }
            case framing::AssemblerEvent::Type::Disconnect: {
                ClientEvent event;
                // type stays 0 and data stays empty, which marks the event as a disconnect.
                event.messageNumber = std::move(found.number);
                m_queueEvent(std::move(event));
                result = 1;
                break;
            }
            case framing::AssemblerEvent::Type::Dropped:
                result = std::max(result, 0);
                break;
            case framing::AssemblerEvent::Type::Fatal:
                return -1;
            }
        }
        if (result >= 0) {
            return result;
        }
    }
}

} // namespace qp
