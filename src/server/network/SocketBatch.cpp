#include "server/network/SocketBatch.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <liburing.h>

namespace qp::server {

namespace {

// A call whose result has not come (yet).
constexpr ssize_t NOT_DONE = std::numeric_limits<ssize_t>::min();
constexpr int FLAGS = MSG_NOSIGNAL | MSG_DONTWAIT;

} // namespace

SocketBatch::SocketBatch(bool wanted, unsigned capacity) : m_wanted(wanted), m_capacity(capacity) {
    m_calls.reserve(capacity);
    m_results.reserve(capacity);
}

SocketBatch::~SocketBatch() {
    if (m_ring) {
        io_uring_queue_exit(m_ring);
        delete m_ring;
    }
}

bool SocketBatch::start() {
    if (m_tried) {
        return batched();
    }
    m_tried = true;
    if (!m_wanted) {
        m_whyNot = "turned off";
        return false;
    }
    auto* ring = new io_uring{};
    // The ring is only ever entered from this thread; its completions need no interrupt. A kernel
    // older than 6.0 knows neither flag and refuses the ring: its rings are not relied on (a
    // socket call there may wait for room instead of answering -EAGAIN).
    const int made = io_uring_queue_init(m_capacity, ring, IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN);
    if (made < 0) {
        delete ring;
        m_whyNot = std::string("io_uring: ") + std::strerror(-made);
        return false;
    }
    m_ring = ring;
    return true;
}

void SocketBatch::add(int fd, const msghdr* message, Call call) {
    m_calls.push_back({fd, call, message});
}

const std::vector<ssize_t>& SocketBatch::run() {
    start();
    m_results.assign(m_calls.size(), NOT_DONE);
    std::size_t from = 0;
    while (m_ring && from < m_calls.size() && runBatched(from)) {
    }
    runOneByOne(); // what the ring did not make
    m_calls.clear();
    return m_results;
}

void SocketBatch::runOneByOne() {
    for (std::size_t i = 0; i < m_calls.size(); ++i) {
        if (m_results[i] != NOT_DONE) {
            continue;
        }
        const Pending& pending = m_calls[i];
        ssize_t done;
        do {
            done = pending.call == Call::Send ? ::sendmsg(pending.fd, pending.message, FLAGS)
                                              : ::recvmsg(pending.fd, const_cast<msghdr*>(pending.message), FLAGS);
        } while (done < 0 && errno == EINTR);
        m_results[i] = done < 0 ? -errno : done;
    }
}

// Gives the ring up: runs go one call at a time from now on. Entries not submitted yet go with
// it.
void SocketBatch::drop(int error) {
    io_uring_queue_exit(m_ring);
    delete m_ring;
    m_ring = nullptr;
    m_whyNot = std::string("io_uring: ") + std::strerror(error);
}

// The calls from `from` on, as many as the ring holds (`from` moves past them); false when the
// ring is given up (the rest then go one by one).
bool SocketBatch::runBatched(std::size_t& from) {
    std::size_t queued = 0;
    for (std::size_t i = from; i < m_calls.size(); ++i) {
        io_uring_sqe* entry = io_uring_get_sqe(m_ring);
        if (!entry) {
            break; // the ring is full: the rest in the next round
        }
        const Pending& pending = m_calls[i];
        if (pending.call == Call::Send) {
            io_uring_prep_sendmsg(entry, pending.fd, pending.message, FLAGS);
        } else {
            io_uring_prep_recvmsg(entry, pending.fd, const_cast<msghdr*>(pending.message), FLAGS);
        }
        io_uring_sqe_set_data64(entry, i);
        ++queued;
    }
    int submitted;
    do {
        submitted = io_uring_submit_and_wait(m_ring, static_cast<unsigned>(queued));
    } while (submitted == -EINTR);
    if (submitted <= 0) {
        drop(submitted < 0 ? -submitted : EBUSY);
        return false;
    }
    // Each call ends within the system call (none waits for its socket), so all results are
    // there; a failing wait is not expected, and a call whose result never came counts as failed
    // rather than be made twice.
    std::size_t seen = 0;
    int waited = 0;
    while (seen < static_cast<std::size_t>(submitted)) {
        io_uring_cqe* done = nullptr;
        do {
            waited = io_uring_wait_cqe(m_ring, &done);
        } while (waited == -EINTR);
        if (waited < 0) {
            break;
        }
        unsigned head;
        unsigned count = 0;
        io_uring_for_each_cqe(m_ring, head, done) {
            const auto index = static_cast<std::size_t>(io_uring_cqe_get_data64(done));
            // Interrupted: nothing went, so it goes again one by one.
            m_results[index] = done->res == -EINTR ? NOT_DONE : done->res;
            ++count;
        }
        io_uring_cq_advance(m_ring, count);
        seen += count;
    }
    if (waited < 0) {
        for (std::size_t i = from; i < from + static_cast<std::size_t>(submitted); ++i) {
            if (m_results[i] == NOT_DONE) {
                m_results[i] = -EIO;
            }
        }
        drop(-waited);
        return false;
    }
    if (static_cast<std::size_t>(submitted) < queued) {
        drop(EBUSY); // the entries it left would go out later, pointing at calls long done
        return false;
    }
    from += queued;
    return true;
}

} // namespace qp::server
