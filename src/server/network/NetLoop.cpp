#include "server/network/NetLoop.h"

#include "server/network/Connection.h"

#include <pthread.h>
#include <spdlog/spdlog.h>

namespace qp::server {

NetLoop::NetLoop(unsigned index, asio::io_context& world, std::optional<std::chrono::milliseconds> busyTurn,
                 OutputBacklog& backlog, bool batchedWrites)
    : m_index(index), m_world(world), m_keepRunning(asio::make_work_guard(m_io)), m_backlog(backlog),
      m_busyTurn(busyTurn), m_sends(batchedWrites, FLUSHES_PER_RUN) {}

NetLoop::~NetLoop() {
    finish();
}

void NetLoop::runInBackground() {
    m_thread = std::thread([this] {
        const std::string name = "qp-net-" + std::to_string(m_index);
        ::pthread_setname_np(::pthread_self(), name.c_str());
        if (!m_sends.start() && m_sends.whyNot() != "turned off") {
            spdlog::info("network thread {} writes one socket at a time ({})", m_index, m_sends.whyNot());
        }
        m_io.run();
    });
}

void NetLoop::finish() {
    if (m_thread.joinable()) {
        // By now every connection is closed: a write or a take the timers still wait for (a
        // whole fixed busy turn, perhaps) has nothing left to do.
        asio::post(m_io, [this] {
            m_flushTimer.cancel();
            m_turnTimer.cancel();
        });
    }
    m_keepRunning.reset();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void NetLoop::fromWorld(Delivery delivery) {
    m_fromWorldBytes += delivery.outputBytes();
    m_fromWorld.push_back(std::move(delivery));
    shipSoon();
}

void NetLoop::fromWorldShared(Connection& to, const SharedBytes& wire, std::size_t bytes, PushPace pace) {
    m_fromWorldBytes += bytes;
    if (!m_fromWorld.empty()) {
        Delivery& last = m_fromWorld.back();
        if (last.op == Delivery::Op::Many && last.shared == wire && last.pace == pace) {
            last.many.push_back(&to);
            return; // the ship is posted already
        }
    }
    Delivery delivery{nullptr, Delivery::Op::Many, wire, {}, {}, pace};
    delivery.many.push_back(&to);
    m_fromWorld.push_back(std::move(delivery));
    shipSoon();
}

void NetLoop::shipSoon() {
    if (!m_shipPosted) {
        // Behind everything the world has queued already: what this turn asks goes over at once.
        m_shipPosted = true;
        asio::post(m_world, [this] { ship(); });
    }
}

void NetLoop::ship() {
    m_shipPosted = false;
    bool post = false;
    // Counted before the loop can take it, so that its take comes after.
    m_backlog.added(m_fromWorldBytes);
    {
        std::lock_guard lock(m_mutex);
        m_inboxBytes += m_fromWorldBytes;
        if (m_inbox.empty()) {
            m_inbox.swap(m_fromWorld);
        } else {
            m_inbox.insert(m_inbox.end(), std::make_move_iterator(m_fromWorld.begin()),
                           std::make_move_iterator(m_fromWorld.end()));
            m_fromWorld.clear();
        }
        post = !m_drainPosted;
        m_drainPosted = true;
    }
    m_fromWorldBytes = 0;
    if (post) {
        asio::post(m_io, [this] { drain(); });
    }
}

void NetLoop::drain() {
    const auto turn = m_busyTurn.turn();
    const auto due = m_lastTaken + turn / TAKES_PER_TURN;
    if (turn > BusyTurn::Duration::zero() && std::chrono::steady_clock::now() < due) {
        // Busy: what comes meanwhile joins this batch (ships post no more drains until then).
        m_turnTimer.expires_at(due);
        m_turnTimer.async_wait([this](const std::error_code& error) {
            if (!error) {
                take();
            }
        });
        return;
    }
    take();
}

void NetLoop::take() {
    m_lastTaken = std::chrono::steady_clock::now();
    std::size_t bytes = 0;
    {
        std::lock_guard lock(m_mutex);
        m_draining.swap(m_inbox);
        bytes = m_inboxBytes;
        m_inboxBytes = 0;
        m_drainPosted = false;
    }
    m_inDrain = true;
    for (Delivery& delivery : m_draining) {
        if (delivery.op == Delivery::Op::Many) {
            const std::size_t charge = Delivery::charge(delivery.shared->size());
            const Flush when = delivery.pace == PushPace::Later ? Flush::Later : Flush::Soon;
            LoopBytes* wire = LoopBytes::hold(std::move(delivery.shared));
            const std::vector<Connection*>& many = delivery.many;
            for (std::size_t i = 0; i < many.size(); ++i) {
                // Connections as far ahead as the world's walk asks (PushInlet::PREFETCH_AHEAD); their
                // lists of pieces half as far, once the line that points to them is there.
                constexpr std::size_t AHEAD = PushInlet::PREFETCH_AHEAD;
                if (i + AHEAD < many.size()) {
                    many[i + AHEAD]->prefetchForTake();
                }
                if (i + AHEAD / 2 < many.size()) {
                    many[i + AHEAD / 2]->prefetchPieces();
                }
                many[i]->takeShared(*wire, charge, when);
            }
            wire->release();
        } else {
            delivery.to->take(delivery);
        }
    }
    m_inDrain = false;
    // The connections let go here belong to this thread's batch; the world keeps its own.
    m_draining.clear();
    for (std::size_t at = 0; at < m_toFlush.size(); at += FLUSHES_PER_RUN) {
        writeRun(std::span(m_toFlush).subspan(at, std::min<std::size_t>(FLUSHES_PER_RUN, m_toFlush.size() - at)));
    }
    m_toFlush.clear();
    flushDue(m_lastTaken);
    m_backlog.taken(bytes);
    m_busyTurn.worked(m_lastTaken, std::chrono::steady_clock::now());
}

void NetLoop::flushDue(std::chrono::steady_clock::time_point now) {
    // Those due within a sixteenth of the turn go now too: fewer wake-ups of the thread.
    const auto turn = m_busyTurn.turn();
    const auto early = turn - turn / FLUSH_SLACK;
    const auto later = LATER_TURNS * early;
    m_run.clear();
    while (m_run.size() < FLUSHES_PER_RUN) {
        if (!m_urgent.empty()) {
            m_run.push_back(std::move(m_urgent.front()));
            m_urgent.pop_front();
            continue;
        }
        const auto dueAt = m_flushes.nextAt(turn);
        auto due = m_flushes.nextDue(now, early);
        if (due) {
            m_busyTurn.flushed(*dueAt, now); // how late the writes go sets the turn
        } else {
            due = m_laterFlushes.nextDue(now, later);
        }
        if (!due) {
            break;
        }
        if (due->connection->writesBegun() == due->writesBegun) {
            m_run.push_back(std::move(due->connection));
        }
    }
    writeRun(m_run);
    m_run.clear();
    std::optional<std::chrono::steady_clock::time_point> next;
    if (!m_urgent.empty()) {
        next = now;
    } else {
        const auto soon = m_flushes.nextAt(early);
        const auto last = m_laterFlushes.nextAt(later);
        next = soon && last ? std::min(*soon, *last) : soon ? soon : last;
    }
    // A call set for later comes forward when more are due now (answers past one run, while the
    // timer waits for a push's turn); the timer's wait then ends as cancelled.
    if (!next || (m_flushCallSet && *next >= m_flushCallAt)) {
        return;
    }
    m_flushCallSet = true;
    m_flushCallAt = *next;
    const auto flushAgain = [this](const std::error_code& error = {}) {
        if (error) {
            return;
        }
        m_flushCallSet = false;
        const auto start = std::chrono::steady_clock::now();
        flushDue(start);
        m_busyTurn.worked(start, std::chrono::steady_clock::now());
    };
    if (*next <= now) {
        // More are due: they go after what is waiting for the thread already (requests read,
        // batches to take), so that a long round of writes holds none of them up.
        asio::post(m_io, [flushAgain] { flushAgain(); });
        return;
    }
    m_flushTimer.expires_at(*next);
    m_flushTimer.async_wait(flushAgain);
}

void NetLoop::writeRun(std::span<const std::shared_ptr<Connection>> run) {
    m_started.clear();
    for (const auto& connection : run) {
        WriteRoom& room = m_runRooms[m_started.size()];
        if (connection->beginWrite(room)) {
            m_sends.add(connection->socketHandle(), &room.message);
            m_started.push_back(connection.get());
        }
    }
    if (m_started.empty()) {
        return;
    }
    const std::vector<ssize_t>& sent = m_sends.run();
    // `run` holds the connections until their writes are done.
    for (std::size_t i = 0; i < m_started.size(); ++i) {
        m_started[i]->endWrite(m_runRooms[i], sent[i]);
    }
}

void NetLoop::pauseReading(std::shared_ptr<Connection> connection) {
    m_paused.push_back(std::move(connection));
}

void NetLoop::resumeReading() {
    std::vector<std::shared_ptr<Connection>> paused;
    paused.swap(m_paused);
    for (const auto& connection : paused) {
        connection->readMore(); // pauses again when the backlog is full again
    }
}

void NetLoop::flushSoon(Connection* connection) {
    if (!m_inDrain) {
        connection->flush();
    } else if (m_busyTurn.turn() > BusyTurn::Duration::zero()) {
        m_flushes.add(waiting(connection), m_lastTaken);
    } else {
        m_toFlush.push_back(connection->shared_from_this());
    }
}

NetLoop::Waiting NetLoop::waiting(Connection* connection) const {
    return {connection->shared_from_this(), connection->writesBegun()};
}

void NetLoop::flushLater(Connection* connection) {
    if (m_inDrain && m_busyTurn.turn() > BusyTurn::Duration::zero()) {
        m_laterFlushes.add(waiting(connection), m_lastTaken);
    } else {
        flushSoon(connection); // at once, or at the end of the batch: no turn to wait for
    }
}

void NetLoop::flushUrgent(Connection* connection) {
    if (m_inDrain && m_busyTurn.turn() > BusyTurn::Duration::zero()) {
        m_urgent.push_back(connection->shared_from_this()); // flushDue runs after the batch
    } else {
        flushSoon(connection); // at once, or at the end of the batch: no turn to wait for
    }
}

std::size_t NetLoop::waiting() {
    std::lock_guard lock(m_mutex);
    return m_inbox.size();
}

void NetLoop::add(const std::shared_ptr<Connection>& connection) {
    m_connections.emplace(connection.get(), connection);
}

void NetLoop::remove(Connection* connection) {
    m_connections.erase(connection);
}

std::vector<std::shared_ptr<Connection>> NetLoop::connections() const {
    std::vector<std::shared_ptr<Connection>> all;
    all.reserve(m_connections.size());
    for (const auto& [raw, connection] : m_connections) {
        all.push_back(connection);
    }
    return all;
}

} // namespace qp::server
