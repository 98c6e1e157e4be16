#pragma once

#include "app/WindowPlacement.h"
#include "platform/ConfigStore.h"

#include <mutex>

namespace qp {

// Saves the main window's placement from the user-interface thread (resize) and from worker
// threads (move). The window reports every new placement here; a save writes the newest one
// at the time it runs, so a worker that runs late never puts an older placement over a newer.
class PlacementWriter {
public:
    explicit PlacementWriter(ConfigStore config);

    // The window's current state and rectangle; on the user-interface thread.
    void update(int state, const QRect& rect);
    // Writes the newest placement; any thread.
    void save();

private:
    ConfigStore m_config;
    std::mutex m_mutex;
    int m_state = WindowPlacement::Normal;
    QRect m_rect;
};

} // namespace qp
