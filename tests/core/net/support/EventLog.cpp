/*
 * Records what RequestClient callbacks deliver under a mutex and wakes waiters through a condition
 * variable. The free function eventually() polls for state that has no signal.
 */
#include "EventLog.h"

#include <thread>

namespace qp::test {

RequestClient::Callback EventLog::callbackFor(RequestClient& client, Hook hook) {
    // The lambda holds references to this and client, so both must outlive every callback. The
    // event is recorded and waiters are notified before the hook runs.
    return [this, &client, hook](ClientEvent* event) {
        Seen seen;
        seen.status = client.status(event);
        client.fetch(event, seen.data);
        seen.number = event->messageNumber;
        {
            std::lock_guard lock(m_lock);
            m_seen.push_back(std::move(seen));
        }
        m_changed.notify_all();
        if (hook) {
            hook(event);
        }
    };
}

bool EventLog::waitFor(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_lock);
    // The predicate form rechecks the count after every wakeup, so a notify that lands before the
    // wait starts is not lost; false means the timeout came first.
    return m_changed.wait_for(lock, timeout, [&] { return m_seen.size() >= count; });
}

std::vector<EventLog::Seen> EventLog::seen() const {
    std::lock_guard lock(m_lock);
    return m_seen;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The deadline is checked only after the condition fails, so a condition that already
        // holds returns true even with a zero timeout.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace qp::test
