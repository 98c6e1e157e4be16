#pragma once

namespace qp {

// The map window's item-detail event: reply "13" leaves the detail text in
// SessionState::pendingItemDetail and asks the map window, which owns the reply, to open the
// item panel with it.
class ItemDetailOpener {
public:
    virtual ~ItemDetailOpener() = default;
    virtual void openItemDetail(int kind) = 0;
};

} // namespace qp
