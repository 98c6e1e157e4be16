#include "app/PlacementWriter.h"

namespace qp {

PlacementWriter::PlacementWriter(ConfigStore config) : m_config(std::move(config)) {}

void PlacementWriter::update(int state, const QRect& rect) {
    std::lock_guard lock(m_mutex);
    m_state = state;
    m_rect = rect;
}

void PlacementWriter::save() {
    // Held while writing: the save that comes last reads the newest placement after the others
    // are done.
    std::lock_guard lock(m_mutex);
    WindowPlacement::save(m_config, m_state, m_rect);
}

} // namespace qp
