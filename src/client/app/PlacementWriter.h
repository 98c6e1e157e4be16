#pragma once

#include "app/WindowPlacement.h"
#include "platform/ConfigStore.h"

#include <QRect>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qp {

// Saves the main window's placement to configure.dof without holding the user-interface thread
// or the send workers: the window reports every new placement; once it has not changed for
// SETTLE_DELAY, the newest one is written on the writer's own thread. However often the window
// moves, at most one save is pending, and a save writes the newest placement at the time it runs.
class PlacementWriter {
public:
    static constexpr std::chrono::milliseconds SETTLE_DELAY{300};

    // Create it on the user-interface thread.
    explicit PlacementWriter(ConfigStore config);
    // Writes a placement still waiting, then ends the writer's thread.
    ~PlacementWriter();

    PlacementWriter(const PlacementWriter&) = delete;
    PlacementWriter& operator=(const PlacementWriter&) = delete;

    // The window's current state and rectangle; on the user-interface thread.
    void update(int state, const QRect& rect);
    // Writes what is waiting now and returns once it is written (the window closes).
    void flush();
    // How many times the file was written.
    int writes() const;

private:
    void requestWrite();
    void run();

    ConfigStore m_config;
    QTimer m_settle;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    int m_state = WindowPlacement::Normal;
    QRect m_rect;
    bool m_pending = false;
    bool m_writing = false;
    bool m_stopping = false;
    int m_writes = 0;
    std::thread m_thread;
};

} // namespace qp
