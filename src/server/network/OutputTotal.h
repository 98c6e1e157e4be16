#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>

namespace qp::server {

// The output of all connections together, from the moment the world asks for it until the
// socket has taken it or it was let go (NetLoop::Delivery::outputBytes). The world adds what it
// asks (only it writes that count); each network thread publishes what its connections settled,
// in a slot of its own, once per write. Past the cap, a connection whose own output is more than
// its fair share (the cap over the open connections) is dropped when the world asks it for more:
// the readers furthest behind go first, and one slow reader cannot stall everyone else.
class OutputTotal {
public:
    OutputTotal(std::size_t cap, std::size_t loops, const std::atomic<std::size_t>& connections)
        : m_cap(cap), m_slots(std::make_unique<Slot[]>(loops)), m_loops(loops), m_connections(connections) {}

    // The world's thread.
    void asked(std::size_t bytes) {
        m_asked.store(m_asked.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    }
    // Asked a moment ago and not sent after all.
    void withdrawn(std::size_t bytes) {
        m_asked.store(m_asked.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
    }
    bool over() const { return waiting() > m_cap; }
    std::size_t fairShare() const { return m_cap / std::max<std::size_t>(1, m_connections.load(std::memory_order_relaxed)); }

    // Network thread `loop`.
    void settled(std::size_t loop, std::size_t bytes) {
        Slot& slot = m_slots[loop];
        slot.here += bytes;
        slot.published.store(slot.here, std::memory_order_relaxed);
    }

    // Any thread (exact once the threads are quiet).
    std::size_t waiting() const {
        std::size_t done = 0;
        for (std::size_t i = 0; i < m_loops; ++i) {
            done += m_slots[i].published.load(std::memory_order_relaxed);
        }
        const std::size_t asked = m_asked.load(std::memory_order_relaxed);
        return asked > done ? asked - done : 0;
    }
    std::size_t cap() const { return m_cap; }

private:
    struct alignas(64) Slot {
        std::size_t here = 0; // the loop's own count
        std::atomic<std::size_t> published{0};
    };
    const std::size_t m_cap;
    alignas(64) std::atomic<std::size_t> m_asked{0};
    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_loops;
    const std::atomic<std::size_t>& m_connections;
};

} // namespace qp::server
