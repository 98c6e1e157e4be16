/*
 * Debounces placement changes and saves them on a worker thread. Each update() stores the newest
 * state and rectangle under the mutex and restarts a single-shot timer. When the timer fires, it
 * sets the pending flag. The worker then copies the newest values, writes them with the lock
 * released, and signals m_idle, which flush() and the destructor wait on.
 */
#include "app/PlacementWriter.h"

namespace qp {

PlacementWriter::PlacementWriter(ConfigStore config) : m_config(std::move(config)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(SETTLE_DELAY);
    // The connection has no context object, so the lambda runs in the timer's own thread, which is
    // the thread that created the writer.
    QObject::connect(&m_settle, &QTimer::timeout, [this] { requestWrite(); });
    m_thread = std::thread([this] { run(); });
}

PlacementWriter::~PlacementWriter() {
    // Flushing before setting m_stopping writes a placement that is still in its settle delay
    // instead of dropping it.
    flush();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void PlacementWriter::update(int state, const QRect& rect) {
    {
        std::lock_guard lock(m_mutex);
        m_state = state;
        m_rect = rect;
    }
    m_settle.start(); // a new change waits for the window to settle again
}

void PlacementWriter::flush() {
    if (m_settle.isActive()) {
        m_settle.stop();
        requestWrite();
    }
    std::unique_lock lock(m_mutex);
    // m_writing also covers a save the worker had already taken before this call, so flush returns
    // only once the file reflects the newest update.
    m_idle.wait(lock, [&] { return !m_pending && !m_writing; });
}

int PlacementWriter::writes() const {
    std::lock_guard lock(m_mutex);
    return m_writes;
}

void PlacementWriter::requestWrite() {
    {
        std::lock_guard lock(m_mutex);
        m_pending = true; // one pending save however often it is asked for
    }
    m_wake.notify_one();
}

void PlacementWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_pending || m_stopping; });
        // A pending save is always handled before a stop, so a request made just before the
        // destructor's stop is still written.
        if (!m_pending) {
            return;
        }
        m_pending = false;
        m_writing = true;
        const int state = m_state;
        const QRect rect = m_rect;
        // The file is written without the lock held, so update() on the user-interface thread
        // never waits for the disk.
        lock.unlock();
        WindowPlacement::save(m_config, state, rect);
        lock.lock();
        m_writing = false;
        ++m_writes;
        m_idle.notify_all();
    }
}

} // namespace qp
