#pragma once

#include "net/Asio.h"
#include "server/network/SocketBatch.h"
#include "server/network/BusyTurn.h"
#include "server/network/FlushSchedule.h"
#include "server/network/OutputBacklog.h"
#include "server/session/Peer.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qp::server {

class Connection;

// One network thread: an io_context that runs the reads and writes of its share of the
// connections, and nothing else. The world's thread hands it what its connections are to do
// (send, count a request, close) as deliveries; those of one turn of the world's loop go over in
// one batch under one lock, and each connection touched writes once for the whole batch.
//
// A push to a crowd is one delivery for all its recipients on this loop: the world lists them
// by address (no count of references per recipient on its thread) and the bytes once. Such an
// address stays valid because a closed connection's last reference comes back through this same
// queue (Op::Release) after everything the world asked of it before.
//
// Under load a connection's output is made to wait (BusyTurn: fixed, or set from the load): a
// connection that gets a message while it has nothing unwritten is written the busy turn later
// (FlushSchedule), so that at a crowded place it gets the pushes of that time in one write
// instead of one write each (the cost of a crowd is in the number of writes); the writes of the
// connections spread over the turn. Batches are then taken a few times a turn. A quiet server
// answers at once. An answer (anything but a push) is not held for the turn: its connection is
// written right after the batch that brought it, with whatever waited there before it. A push
// at PushPace::Later (who came and went) waits LATER_TURNS turns, so that it nearly always goes
// along with a line said there or an answer instead of costing a write of its own.
//
// What waits for the network threads is bounded (OutputBacklog): past the cap its connections
// read no more until the backlog is down to half, then they go on.
class NetLoop {
public:
    // One thing the world asks of one connection.
    struct Delivery {
        enum class Op : uint8_t {
            Many,   // write `shared` (sealed already) to each of `many`, at `pace`
            Plain,  // seal `plain` here, then write it
            Reply,  // as Plain, written without waiting for the busy turn (an answer, not a push)
            Begin,  // a request in hand more
            End,    // a request in hand less
            Routed, // the world took a message the connection passed on
            Stop,   // read nothing more, close once everything is written
            Drop,   // close at once: its output passed the cap
            Release, // the world is done with this closed connection: let go of it here
        };
        std::shared_ptr<Connection> to;
        Op op;
        SharedBytes shared;
        ByteSet plain;
        std::vector<Connection*> many;
        PushPace pace = PushPace::Soon;

        // What a message of `bodyBytes` counts against its connection's output cap: its bytes
        // and an allowance for the frame header, the tags and the seal. Both threads count alike.
        static std::size_t charge(std::size_t bodyBytes) {
            constexpr std::size_t FRAMING_ALLOWANCE = 64;
            return bodyBytes + FRAMING_ALLOWANCE;
        }
        // The charge of a delivery to one connection (Op::Many counts per recipient as it is
        // built: NetLoop::fromWorldShared).
        std::size_t outputBytes() const {
            switch (op) {
            case Op::Plain:
            case Op::Reply:
                return charge(plain.size());
            default:
                return 0;
            }
        }
    };

    // While busy, how many batches a thread takes from the world in one busy turn. A message
    // waits for its batch's take before it waits for its connection's write; a take costs little
    // (the writes are what cost), so takes come often.
    static constexpr int TAKES_PER_TURN = 32;
    // A connection's output goes out up to this part of the busy turn before it is due, together
    // with others', instead of waking the thread for each.
    static constexpr int FLUSH_SLACK = 16;
    // How many busy turns a push at PushPace::Later may wait for a write to go along with.
    static constexpr int LATER_TURNS = 3;
    // When a connection's queued output is to be written (Connection::queue): right after the
    // batch (an answer), the busy turn after its first message, or LATER_TURNS turns after it.
    enum class Flush : uint8_t { Urgent, Soon, Later };
    // Connections written in one go (about a millisecond); when more are due, the rest follow
    // after the requests and batches that came meanwhile.
    static constexpr int FLUSHES_PER_RUN = 64;

    // `batchedWrites`: a run of writes goes to the kernel in one call (SocketBatch) where it
    // can.
    NetLoop(unsigned index, asio::io_context& world, std::optional<std::chrono::milliseconds> busyTurn,
            OutputBacklog& backlog, bool batchedWrites = true);
    ~NetLoop();

    NetLoop(const NetLoop&) = delete;
    NetLoop& operator=(const NetLoop&) = delete;

    asio::io_context& context() { return m_io; }
    asio::io_context& world() { return m_world; }
    unsigned index() const { return m_index; }

    void runInBackground();
    // Once every connection is closed: lets the thread end (what its timers still wait for is let
    // go), and waits for it.
    void finish();

    // The world's thread: queued now, handed over at the end of the world's turn.
    void fromWorld(Delivery delivery);
    // The world's thread: `wire` for `to` (`bytes` of output), joined to the delivery before when
    // that carries the same bytes.
    void fromWorldShared(Connection& to, const SharedBytes& wire, std::size_t bytes, PushPace pace);

    // The loop's own thread: the connections it serves.
    void add(const std::shared_ptr<Connection>& connection);
    void remove(Connection* connection);
    std::vector<std::shared_ptr<Connection>> connections() const;

    // The loop's own thread: writes `connection`'s queued output once the current batch is done
    // (the busy turn after its first message, while busy).
    void flushSoon(Connection* connection);
    // The loop's own thread: as flushSoon, but right after the batch also while busy: a request's
    // answer, which its player waits for, does not wait for the turn (and takes along what waits
    // with it). Such writes go in the runs of flushDue, before those that are due.
    void flushUrgent(Connection* connection);
    // The loop's own thread: as flushSoon, LATER_TURNS turns later while busy.
    void flushLater(Connection* connection);

    // Where a connection builds its write (the frame headers and tags, the addresses of the
    // pieces, its first gathered write): rooms of the thread, which stay in the cache, instead of
    // each connection's own, which the thread has not touched since that connection's last
    // write. One for a write on its own, one for each write of a run (writeRun). A write the
    // socket does not take whole moves what is left into the connection (Connection::keepRest).
    struct WriteRoom {
        ByteSet prefixes;
        std::vector<iovec> buffers;
        msghdr message{};
    };
    WriteRoom& writeRoom() { return m_writeRoom; }
    // Whether runs of writes go to the kernel in one call (known once the thread has written a
    // run); why not, if not.
    bool batchedWrites() const { return m_sends.batched(); }
    std::string whyNotBatched() const { return m_sends.whyNot(); }

    // The loop's own thread: whether its connections are to read now; a connection that is not
    // waits in the loop until resumeReading() (posted by the backlog once it is down again).
    bool mayRead() const { return !m_backlog.full(); }
    void pauseReading(std::shared_ptr<Connection> connection);
    void resumeReading();

    // Deliveries handed over by the world and not taken yet (any thread).
    std::size_t waiting();

private:
    void shipSoon(); // the world's thread
    void ship();
    void drain();
    void take();
    void flushDue(std::chrono::steady_clock::time_point now);
    // Writes the connections of `run` (at most FLUSHES_PER_RUN), their socket calls in one.
    void writeRun(std::span<const std::shared_ptr<Connection>> run);

    unsigned m_index;
    asio::io_context m_io{1};
    asio::io_context& m_world;
    asio::executor_work_guard<asio::io_context::executor_type> m_keepRunning;
    std::thread m_thread;

    OutputBacklog& m_backlog;

    // The world's thread.
    std::vector<Delivery> m_fromWorld;
    std::size_t m_fromWorldBytes = 0; // Delivery::outputBytes of m_fromWorld
    bool m_shipPosted = false;

    std::mutex m_mutex;
    std::vector<Delivery> m_inbox; // under m_mutex
    std::size_t m_inboxBytes = 0;  // under m_mutex
    bool m_drainPosted = false;    // under m_mutex

    // The loop's own thread.
    BusyTurn m_busyTurn;
    asio::steady_timer m_turnTimer{m_io};
    std::chrono::steady_clock::time_point m_lastTaken;
    std::vector<Delivery> m_draining;
    bool m_inDrain = false;
    std::vector<std::shared_ptr<Connection>> m_toFlush; // at the end of this batch
    // A connection waiting for its write, with its count of writes begun when it began to wait
    // (Connection::writesBegun): a write since took what waited along, and the entry is let go.
    struct Waiting {
        std::shared_ptr<Connection> connection;
        uint32_t writesBegun;
    };
    Waiting waiting(Connection* connection) const;
    FlushSchedule<Waiting> m_flushes;      // the busy turn after their first message
    FlushSchedule<Waiting> m_laterFlushes; // LATER_TURNS turns after their first Later push
    std::deque<std::shared_ptr<Connection>> m_urgent;     // answers to write in the next runs
    asio::steady_timer m_flushTimer{m_io};
    bool m_flushCallSet = false; // the timer or a posted call runs flushDue again
    std::chrono::steady_clock::time_point m_flushCallAt; // when that call is due
    WriteRoom m_writeRoom;
    std::vector<WriteRoom> m_runRooms = std::vector<WriteRoom>(FLUSHES_PER_RUN);
    std::vector<Connection*> m_started; // of a run: those with a write, in m_runRooms' order
    std::vector<std::shared_ptr<Connection>> m_run; // flushDue's
    SocketBatch m_sends;
    std::vector<std::shared_ptr<Connection>> m_paused; // waiting to read
    std::unordered_map<Connection*, std::shared_ptr<Connection>> m_connections;
};

} // namespace qp::server
