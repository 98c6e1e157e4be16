/*
 * Counts hashes in hand per connection, per address and in total, in a State shared with every
 * token that take() hands out. A token is a shared_ptr to a dummy byte whose deleter gives back
 * its three counts. The token holds the State only weakly, so tokens that outlive the budget give
 * nothing back.
 */
#include "server/security/HashBudget.h"

namespace qp::server {
namespace {

// Erases a count once it reaches zero, so the maps keep only keys with hashes in hand; a missing
// key is ignored.
template <class Map, class Key> void giveBack(Map& counts, const Key& key) {
    if (const auto it = counts.find(key); it != counts.end() && --it->second <= 0) {
        counts.erase(it);
    }
}

} // namespace

HashBudget::HashBudget(Limits limits) : m_state(std::make_shared<State>()) {
    m_state->limits = limits;
}

std::shared_ptr<void> HashBudget::take(const void* connection, const std::string& address) {
    State& s = *m_state;
    const auto byConnection = s.byConnection.find(connection);
    const auto byAddress = s.byAddress.find(address);
    // Checked before anything is counted, so a refusal changes no count. With perConnection 2, a
    // third hash for one connection is refused until one of the first two is dropped.
    if (s.total >= s.limits.total ||
        (byConnection != s.byConnection.end() && byConnection->second >= s.limits.perConnection) ||
        (byAddress != s.byAddress.end() && byAddress->second >= s.limits.perAddress)) {
        return nullptr;
    }
    ++s.total;
    ++s.byConnection[connection];
    ++s.byAddress[address];
    // Given back on the thread that drops the last copy: the network thread, like take().
    std::weak_ptr<State> weak = m_state;
    return std::shared_ptr<void>(new char(0), [weak, connection, address](void* p) {
        delete static_cast<char*>(p);
        if (const auto state = weak.lock()) {
            --state->total;
            giveBack(state->byConnection, connection);
            giveBack(state->byAddress, address);
        }
    });
}

} // namespace qp::server
