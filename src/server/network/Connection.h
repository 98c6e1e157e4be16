#pragma once

#include "net/Asio.h"
#include "net/FrameAssembler.h"
#include "net/Framing.h"
#include "server/network/LoopBytes.h"
#include "server/network/NetLoop.h"
#include "server/network/NetworkLimits.h"
#include "server/network/OutputAccount.h"
#include "server/session/Peer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/uio.h>

namespace qp::server {

class ByteBudget;
class RequestRouter;

// One client socket: reads frames into messages, decodes each into a request for the router on
// the world's thread, and writes replies and pushes as framed, sealed messages in the order they
// were queued. Garbage, a frame or message beyond the limits, an undecodable packet or a
// disconnect message closes the connection; the server and other connections carry on. So do a
// connection without a session after the session deadline, a message left unfinished past the
// message deadline, input beyond this connection's or everyone's budget and a reader whose
// queued output grows past its cap.
//
// Everything of a connection runs on its loop's thread; what the world asks of it (Peer) comes
// over as the loop's deliveries, in order. Output is kept as a list of shared message bodies, each
// behind its few bytes of frame header and tags: a push written to a thousand connections is one
// body, and all that is queued for a connection goes out in one gathered write.
//
// The output cap counts a message from the moment the world asks for it until the socket has
// taken it (OutputAccount, on the world's side; the loop publishes what has been written).
class Connection : public Peer, public std::enable_shared_from_this<Connection> {
public:
    struct Limits {
        NetworkLimits network;
        int sealLevel; // zlib level of outgoing packets
    };
    // `inputBudget` is shared by every connection and outlives them while the server runs.
    // `onClosed` runs on the loop's thread.
    Connection(asio::ip::tcp::socket socket, std::string address, NetLoop& loop, RequestRouter& router, Limits limits,
               ByteBudget& inputBudget, std::function<void(Connection&)> onClosed);

    // The loop's thread.
    void start();

    // Peer: the world's thread (any thread for the reads).
    void send(ByteView cls, ByteView code, ByteView data) override;
    void sendShared(const SharedBytes& wire, PushPace pace) override;
    bool isOpen() const override { return m_open.load(std::memory_order_relaxed); }
    void closeAfterSending() override;
    Clock::time_point lastHeard() const override {
        return Clock::time_point(Clock::duration(m_lastHeard.load(std::memory_order_relaxed)));
    }
    void beginRequest() override;
    void endRequest() override;

    // The loop's thread: one thing the world asked (NetLoop::drain), and the write of all that is
    // queued.
    void take(NetLoop::Delivery& delivery);
    void takeShared(LoopBytes& wire, std::size_t charge, NetLoop::Flush when);
    // The loop's thread: asks for what takeShared reads, a few recipients ahead of it (the list
    // of pieces once the line that points to it is there).
    void prefetchForTake() const {
        __builtin_prefetch(&m_open);
        __builtin_prefetch(&m_flushSoon, 1);
    }
    void prefetchPieces() const { __builtin_prefetch(m_queued.pieces.data() + m_queued.pieces.size(), 1); }
    // The loop's thread: writes what is queued (as far as the socket takes it now).
    void flush();
    // The same in two steps, for a run of writes to many connections in one system call
    // (NetLoop::writeRun): builds the write of what is queued in `room` (its first gathered write
    // in room.message), false when there is nothing to write now; then writes it, where `first`
    // (bytes, or -errno) is what the socket took of room.message when that call is made already,
    // and the rest of the write goes on from there.
    bool beginWrite(NetLoop::WriteRoom& room);
    // How many times beginWrite was called: a write since a connection began to wait for one took
    // along what waited (NetLoop::flushDue lets its entry go).
    uint32_t writesBegun() const { return m_writesBegun; }
    void endWrite(NetLoop::WriteRoom& room, std::optional<ssize_t> first);
    int socketHandle() { return m_socket.native_handle(); }
    // What of the output asked for the socket has taken or was let go (any thread; only grows).
    std::size_t outputDone() const { return m_outputDone.load(std::memory_order_relaxed); }
    // Reads on, unless the loop holds its readers back (NetLoop::mayRead).
    void readMore();
    // Server stop: read nothing more, close once the requests in hand are answered and written.
    void stopReading();
    void close();

private:
    // Carries `op` to the loop, in order with everything else the world asked.
    void ask(NetLoop::Delivery::Op op, SharedBytes shared = {}, ByteSet plain = {});
    void onRead(const std::error_code& error, std::size_t bytes);
    void handle(framing::AssemblerEvent& event);
    // `body` is retained for as long as it is queued or being written, and written `when`.
    void queue(LoopBytes& body, std::size_t charge, NetLoop::Flush when);
    // The loop's thread: `charge` of the output asked for is written or let go.
    void settle(std::size_t charge);
    // How a gathered write went: all written, the rest waits for room, or the socket failed.
    enum class Sent { All, Part, Failed };
    Sent sendGathered(std::vector<iovec>& buffers, std::size_t& at, std::optional<ssize_t> first = {});
    bool afterSend(Sent sent);
    void keepRest(const NetLoop::WriteRoom& room, std::size_t at);
    bool writeSome();
    void waitForRoom();
    void closeWhenIdle();
    bool idle() const;
    bool accountInput();
    Clock::time_point deadline() const;
    void armDeadline();
    void onDeadline();

    // Pieces one gathered write carries at most (the system's limit is 1024).
    static constexpr std::size_t MAX_GATHERED = 1024;

    // One message queued: its body, and the counter of its message number when its frame
    // header and tags are still to be put in front (built when it is written, all of a write's
    // together); 0 when the body is framed already (a message longer than one frame).
    struct Piece {
        LoopBytes* body = nullptr; // retained by the piece
        uint32_t prefixAt = 0;     // the frame header and tags in front of it, in the write's headers
        uint16_t prefixBytes = 0;
        uint16_t number = 0;
    };
    struct Output {
        std::vector<Piece> pieces;
        std::size_t charge = 0; // what the pieces count against the cap (Delivery::outputBytes)
        Output() = default;
        Output(const Output&) = delete;
        Output& operator=(const Output&) = delete;
        ~Output() { clear(); }
        void swap(Output& other) noexcept {
            pieces.swap(other.pieces);
            std::swap(charge, other.charge);
        }
        // Lets go of the pieces (on the loop's thread: they are counted there).
        void clear() {
            for (const Piece& piece : pieces) {
                piece.body->release();
            }
            // What a burst made the buffers grow to is given back, not kept for the connection's
            // life (ten thousand connections each keeping the room of their longest queue hold
            // gigabytes); room that this use needed is kept, so a steady queue does not grow anew
            // each time.
            constexpr std::size_t KEPT_PIECES = 64;
            if (pieces.capacity() > std::max(KEPT_PIECES, 4 * pieces.size())) {
                pieces = {};
            } else {
                pieces.clear();
            }
            charge = 0;
        }
    };

    // The world's thread: what it asked of the output, and the way in for pushes to a crowd.
    OutputAccount::Owner m_account;
    // A push touches a few fields of each recipient on the loop's thread: those the loop writes
    // and the flag the world reads lie on lines of their own.
    // Read on both threads, written once (at close).
    alignas(64) std::atomic<bool> m_open{true};
    // Read on both threads, set when made.
    NetLoop& m_loop;
    RequestRouter& m_router;
    Limits m_limits;
    // What the socket took or was let go: the loop counts, the world reads.
    alignas(64) std::atomic<std::size_t> m_outputDone{0};
    // The loop's thread.
    alignas(64) bool m_flushSoon = false;
    bool m_flushUrgent = false;
    bool m_flushLater = false;
    uint32_t m_writesBegun = 0;
    bool m_writeInFlight = false;
    framing::MessageNumbers m_numbers;
    std::size_t m_outputSettled = 0;
    Output m_queued;  // waiting for the socket
    Output m_writing; // what the socket is writing now
    // What is left of a write the socket did not take whole (in m_writing), written up to
    // m_bufferAt, and the write's frame headers it points into; empty otherwise (a write is built
    // in the loop's room).
    std::vector<iovec> m_buffers;
    std::size_t m_bufferAt = 0;
    ByteSet m_restPrefixes;
    asio::ip::tcp::socket m_socket;
    ByteBudget& m_inputBudget;
    std::size_t m_inputTaken = 0; // this connection's share of the input budget
    std::function<void(Connection&)> m_onClosed;
    asio::steady_timer m_deadlineTimer;
    bool m_deadlineArmed = false;
    Clock::time_point m_openedAt = Clock::now();
    std::optional<Clock::time_point> m_unfinishedSince; // bytes of a message are waiting
    framing::FrameAssembler m_assembler;
    bool m_stopping = false;
    int m_inHand = 0;  // requests the world works on (Begin/End)
    int m_atWorld = 0; // messages passed to the world and not yet taken (Routed)
    std::atomic<Clock::rep> m_lastHeard{Clock::now().time_since_epoch().count()};
    // Requests are small: 4 KiB a read keeps ten thousand idle connections at 40 MB of buffers
    // (a larger message takes a few reads).
    std::array<char, 4096> m_readBuffer{};
};

} // namespace qp::server
