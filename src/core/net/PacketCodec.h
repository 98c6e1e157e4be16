#pragma once

#include "net/FrameAssembler.h"
#include "net/Framing.h"
#include "net/RequestClient.h"
#include "net/Socket.h"
#include "text/ByteSet.h"

#include <functional>

namespace qp {

// The socket loops of one connection around the framing: the send thread writes whole messages
// with writeMessage, the receive thread reads them with readMessage. The two may run at the
// same time on one codec (they share only the socket); each on its own is used by one thread.
class PacketCodec {
public:
    // Socket waits last `waitMillis`; more than `idleLimit` waits in a row without progress
    // abandon a write or drop a partly received message.
    struct Timing {
        int waitMillis = 1000;
        int idleLimit = 20;
    };
    using EventSink = std::function<void(ClientEvent&&)>;

    static constexpr std::size_t READ_BYTES = 10240;

    // `numbers` is the client's message counter (it outlives connections); `queueEvent` takes
    // every message and disconnect request that readMessage finds.
    PacketCodec(const Socket& socket, framing::MessageNumbers& numbers, EventSink queueEvent);
    PacketCodec(const Socket& socket, framing::MessageNumbers& numbers, EventSink queueEvent, Timing timing);

    // Numbers, frames and writes one message. False when the body is empty (nothing is sent)
    // or the message was abandoned: a socket error, or the peer took nothing for too long.
    // Frames already written stay written.
    bool writeMessage(ByteView body);

    // Reads until the bytes received complete something: 1 when a message or a disconnect
    // request was queued, 0 when nothing was (bytes that formed no frame or message were
    // dropped, or a partly received message was given up after a long silence), -1 when the
    // connection failed (peer closed, socket error, or the stream is out of step).
    int readMessage();

private:
    const Socket& m_socket;
    framing::MessageNumbers& m_numbers;
    EventSink m_queueEvent;
    Timing m_timing;
    framing::FrameAssembler m_assembler;
};

} // namespace qp
