#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace qp::server {

// What the world has handed to the network threads and they have not taken yet, in bytes
// (NetLoop::Delivery::outputBytes), over all of them. When it passes its cap the network threads
// read no more requests until they have caught up to half of it: the world then makes no more
// output than they can write, what waits for them stays bounded, and the clients' requests wait
// in their sockets instead. Counted per batch: the world adds a batch when it hands it over, the
// network thread takes it off when it takes the batch. Any thread.
class OutputBacklog {
public:
    // `resume` runs on the network thread whose batch brought the backlog back to half the cap
    // after it had passed the cap: it wakes every network thread's paused readers.
    OutputBacklog(std::size_t cap, std::function<void()> resume) : m_cap(cap), m_resume(std::move(resume)) {}

    void added(std::size_t bytes) {
        if (m_bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes > m_cap) {
            m_full.store(true, std::memory_order_relaxed);
        }
    }
    void taken(std::size_t bytes) {
        // The batch whose take brings it down (the last of all at the latest) wakes the readers.
        if (m_bytes.fetch_sub(bytes, std::memory_order_relaxed) - bytes <= m_cap / 2 &&
            m_full.load(std::memory_order_relaxed) && m_full.exchange(false, std::memory_order_relaxed)) {
            m_resume();
        }
    }
    // Whether the network threads are to stop reading now.
    bool full() const { return m_full.load(std::memory_order_relaxed); }
    std::size_t bytes() const { return m_bytes.load(std::memory_order_relaxed); }

private:
    const std::size_t m_cap;
    std::function<void()> m_resume;
    std::atomic<std::size_t> m_bytes{0};
    std::atomic<bool> m_full{false};
};

} // namespace qp::server
