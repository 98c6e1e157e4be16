#pragma once

#include "server/store/Statement.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qp::server {

class Database;

// One stack of a backpack: a quantity of one item kind.
struct Stack {
    int64_t id = 0;
    int64_t item = 0;
    int64_t quantity = 0;
};

// The backpacks: stacks per character, at most one stack per item kind (what is added merges
// into it). Methods never open a transaction of their own: they run inside the store queue's.
class BackpackStore {
public:
    explicit BackpackStore(Database& db);

    // The player's stacks in the order they were made.
    std::vector<Stack> list(int64_t playerId);
    bool holds(int64_t playerId, int64_t item);
    // Adds `quantity` of `item`: to the player's stack of it, or to a new stack while the
    // backpack has fewer than `capacity` stacks. The stack as it is afterwards; nothing when
    // the backpack is full (or the store failed).
    std::optional<Stack> add(int64_t playerId, int64_t item, int64_t quantity, int64_t capacity);
    // Removes a whole stack of the player's own; false when the player has no such stack.
    bool destroy(int64_t playerId, int64_t stackId);
    // Takes `quantity` (positive) out of the player's stack `stackId`; a stack left empty is
    // removed. False when the stack is not the player's or holds less.
    bool takeFromStack(int64_t playerId, int64_t stackId, int64_t quantity);
    // Hands the player's whole stack to `to` as it is (a stack with content of its own, such as
    // an engraved scroll, keeps it); false when it is not the player's or `to` has no room.
    bool handOver(int64_t playerId, int64_t stackId, int64_t to, int64_t capacity);

    // How many of `item` the player carries (0 when none).
    int64_t quantity(int64_t playerId, int64_t item);
    // The player's own stack; nothing for another player's or an unknown one.
    std::optional<Stack> stack(int64_t playerId, int64_t stackId);
    // One unit of `item` in a stack of its own that never merges (a thing with its own content,
    // such as an engraved scroll); nothing when the backpack is full.
    std::optional<Stack> addApart(int64_t playerId, int64_t item, int64_t capacity);
    // Takes `quantity` of `item` from the player's stack of it (the stack goes when it empties);
    // false, and nothing taken, when the player carries fewer.
    bool take(int64_t playerId, int64_t item, int64_t quantity);

private:
    Database& m_db;
    Statement m_list;
    Statement m_holds;
    Statement m_count;
    Statement m_grow;
    Statement m_insert;
    Statement m_destroy;
    Statement m_quantity;
    Statement m_stack;
    Statement m_shrink;
    Statement m_take;
    Statement m_handOver;
};

} // namespace qp::server
