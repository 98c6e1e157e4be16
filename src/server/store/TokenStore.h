#pragma once

#include "server/store/Statement.h"

#include <cstdint>
#include <optional>

namespace qp::server {

class BackpackStore;
class Database;

// The entry tokens of buildings: each token is a backpack stack of one unit that never merges
// and names its building; it goes wherever its stack goes (a trade hands it on whole) and
// disappears with it. Methods never open a transaction of their own: they run inside the store
// queue's.
class TokenStore {
public:
    explicit TokenStore(Database& db);

    // Puts up to `count` tokens of `building` into the player's backpack, one stack each, while
    // it has room; how many it took.
    int64_t give(BackpackStore& backpacks, int64_t playerId, int64_t tokenItem, int64_t building, int64_t count,
                 int64_t capacity);
    // Whether the player carries a token of `building`.
    bool holds(int64_t playerId, int64_t building);
    // The building a token stack opens; nothing for any other stack.
    std::optional<int64_t> buildingOf(int64_t stackId);

private:
    Statement m_insert;
    Statement m_holds;
    Statement m_buildingOf;
};

} // namespace qp::server
