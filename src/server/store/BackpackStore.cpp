/*
 * Keeps each player's backpack as rows of stacks (stack id, item, quantity) changed through
 * statements prepared once. Capacity counts stacks, not items: add merges into the player's oldest
 * stack of the item when there is one, addApart always makes a new one-item stack, and handOver
 * moves a whole stack if the receiver has room. Taking deletes a stack when it would reach zero
 * and otherwise shrinks it; missing stacks or short quantities give false or nothing, while writes
 * that fail otherwise throw.
 */
#include "server/store/BackpackStore.h"

#include "server/store/Database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace qp::server {

// Statements naming a stack also name its player (m_destroy, m_stack, m_take, m_handOver), so
// another player's stack id matches no row; m_grow and m_shrink take the stack id alone, after a
// lookup by player.
BackpackStore::BackpackStore(Database& db)
    : m_db(db), m_list(db.prepare("SELECT stack_id, item_id, quantity FROM backpack_stacks WHERE player_id = ?1 "
                                  "ORDER BY stack_id")),
      m_holds(db.prepare("SELECT stack_id, quantity FROM backpack_stacks WHERE player_id = ?1 AND item_id = ?2 "
                         "ORDER BY stack_id LIMIT 1")),
      m_count(db.prepare("SELECT COUNT(*) FROM backpack_stacks WHERE player_id = ?1")),
      m_grow(db.prepare("UPDATE backpack_stacks SET quantity = quantity + ?2 WHERE stack_id = ?1")),
      m_insert(db.prepare("INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, ?3)")),
      m_destroy(db.prepare("DELETE FROM backpack_stacks WHERE stack_id = ?1 AND player_id = ?2")),
      m_quantity(db.prepare("SELECT COALESCE(SUM(quantity), 0) FROM backpack_stacks WHERE player_id = ?1 AND "
                            "item_id = ?2")),
      m_stack(db.prepare("SELECT item_id, quantity FROM backpack_stacks WHERE stack_id = ?1 AND player_id = ?2")),
      m_shrink(db.prepare("UPDATE backpack_stacks SET quantity = quantity - ?2 WHERE stack_id = ?1")),
      m_take(db.prepare("UPDATE backpack_stacks SET quantity = quantity - ?3 "
                        "WHERE stack_id = ?1 AND player_id = ?2 AND quantity > ?3")),
      m_handOver(db.prepare("UPDATE backpack_stacks SET player_id = ?3 WHERE stack_id = ?1 AND player_id = ?2")) {}

std::vector<Stack> BackpackStore::list(int64_t playerId) {
    std::vector<Stack> stacks;
    m_list.reset().bind(1, playerId);
    while (m_list.step() == Statement::Step::Row) {
        stacks.push_back({m_list.int64(0), m_list.int64(1), m_list.int64(2)});
    }
    m_list.reset();
    return stacks;
}

// Holding means having at least one stack of the item, whatever its quantity.
bool BackpackStore::holds(int64_t playerId, int64_t item) {
    m_holds.reset().bind(1, playerId).bind(2, item);
    const bool found = m_holds.step() == Statement::Step::Row;
    m_holds.reset();
    return found;
}

std::optional<Stack> BackpackStore::add(int64_t playerId, int64_t item, int64_t quantity, int64_t capacity) {
    m_holds.reset().bind(1, playerId).bind(2, item);
    // The oldest stack of the item (lowest stack_id) takes the whole quantity with no capacity
    // check, since no slot is used. E.g. stack 12 holding 5 plus 3 returns stack 12 with 8.
    if (m_holds.step() == Statement::Step::Row) {
        // The new total is computed from the value read, so the returned stack needs no second
        // read after the update.
        Stack stack{m_holds.int64(0), item, m_holds.int64(1) + quantity};
        m_holds.reset();
        if (!m_grow.reset().bind(1, stack.id).bind(2, quantity).run()) {
            throw std::runtime_error("backpack: a stack could not grow");
        }
        m_grow.reset();
        return stack;
    }
    m_holds.reset();
    m_count.reset().bind(1, playerId);
    // If the count gives no row, `used` is taken as full, so the add is refused. E.g. capacity 20
    // with 20 stacks returns nothing.
    const int64_t used = m_count.step() == Statement::Step::Row ? m_count.int64(0) : capacity;
    m_count.reset();
    if (used >= capacity) {
        return std::nullopt;
    }
    if (!m_insert.reset().bind(1, playerId).bind(2, item).bind(3, quantity).run()) {
        throw std::runtime_error("backpack: a stack could not be made");
    }
    m_insert.reset();
    return Stack{sqlite3_last_insert_rowid(m_db.handle()), item, quantity};
}

bool BackpackStore::destroy(int64_t playerId, int64_t stackId) {
    const bool ran = m_destroy.reset().bind(1, stackId).bind(2, playerId).run();
    m_destroy.reset();
    // Exactly one row must go: a stack that is absent or belongs to another player returns false.
    return ran && sqlite3_changes(m_db.handle()) == 1;
}

int64_t BackpackStore::quantity(int64_t playerId, int64_t item) {
    m_quantity.reset().bind(1, playerId).bind(2, item);
    // Sums every stack of the item; COALESCE turns no stacks into 0.
    const int64_t held = m_quantity.step() == Statement::Step::Row ? m_quantity.int64(0) : 0;
    m_quantity.reset();
    return held;
}

std::optional<Stack> BackpackStore::stack(int64_t playerId, int64_t stackId) {
    m_stack.reset().bind(1, stackId).bind(2, playerId);
    std::optional<Stack> found;
    if (m_stack.step() == Statement::Step::Row) {
        found = Stack{stackId, m_stack.int64(0), m_stack.int64(1)};
    }
    m_stack.reset();
    return found;
}

// Unlike add, never merges: each call takes a slot for a single item.
std::optional<Stack> BackpackStore::addApart(int64_t playerId, int64_t item, int64_t capacity) {
    m_count.reset().bind(1, playerId);
    const int64_t used = m_count.step() == Statement::Step::Row ? m_count.int64(0) : capacity;
    m_count.reset();
    if (used >= capacity) {
        return std::nullopt;
    }
    if (!m_insert.reset().bind(1, playerId).bind(2, item).bind(3, 1).run()) {
        throw std::runtime_error("backpack: a stack could not be made");
    }
    m_insert.reset();
    return Stack{sqlite3_last_insert_rowid(m_db.handle()), item, 1};
}

bool BackpackStore::take(int64_t playerId, int64_t item, int64_t quantity) {
    m_holds.reset().bind(1, playerId).bind(2, item);
    std::optional<Stack> found;
    if (m_holds.step() == Statement::Step::Row) {
        found = Stack{m_holds.int64(0), item, m_holds.int64(1)};
    }
    m_holds.reset();
    // Works on the oldest stack of the item alone, as add does; zero or negative quantities are
    // refused.
    if (!found || quantity <= 0 || found->quantity < quantity) {
        return false;
    }
    // Taking exactly what the stack holds deletes the row rather than leaving a stack of 0.
    if (found->quantity == quantity) {
        return destroy(playerId, found->id);
    }
    const bool ran = m_shrink.reset().bind(1, found->id).bind(2, quantity).run();
    m_shrink.reset();
    if (!ran) {
        throw std::runtime_error("backpack: a stack could not shrink");
    }
    return true;
}

bool BackpackStore::takeFromStack(int64_t playerId, int64_t stackId, int64_t quantity) {
    const auto found = stack(playerId, stackId);
    // Quantity must lie in 1 to the stack's quantity: a stack of 5 accepts 1 to 5, and 5 deletes
    // it.
    if (!found || quantity <= 0 || quantity > found->quantity) {
        return false;
    }
    if (quantity == found->quantity) {
        return destroy(playerId, stackId);
    }
    // m_take's player match and its quantity > ?3 guard make the update touch nothing if the stack
    // changed since it was read, which sqlite3_changes then reports as false.
    const bool ran = m_take.reset().bind(1, stackId).bind(2, playerId).bind(3, quantity).run();
    m_take.reset();
    return ran && sqlite3_changes(m_db.handle()) == 1;
}

bool BackpackStore::handOver(int64_t playerId, int64_t stackId, int64_t to, int64_t capacity) {
    // Room is checked in the receiver's backpack only, and a moved stack takes one slot whatever
    // its quantity.
    m_count.reset().bind(1, to);
    const int64_t used = m_count.step() == Statement::Step::Row ? m_count.int64(0) : capacity;
    m_count.reset();
    if (used >= capacity) {
        return false;
    }
    const bool ran = m_handOver.reset().bind(1, stackId).bind(2, playerId).bind(3, to).run();
    m_handOver.reset();
    // The stack keeps its id and quantity under the new owner; false when it was not the giver's
    // or the update failed.
    return ran && sqlite3_changes(m_db.handle()) == 1;
}

} // namespace qp::server
