#include "server/store/BackpackStore.h"

#include "server/store/Database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace qp::server {

BackpackStore::BackpackStore(Database& db)
    : m_db(db), m_list(db.prepare("SELECT stack_id, item_id, quantity FROM backpack_stacks WHERE player_id = ?1 "
                                  "ORDER BY stack_id")),
      m_holds(db.prepare("SELECT stack_id, quantity FROM backpack_stacks WHERE player_id = ?1 AND item_id = ?2 "
                         "ORDER BY stack_id LIMIT 1")),
      m_count(db.prepare("SELECT COUNT(*) FROM backpack_stacks WHERE player_id = ?1")),
      m_grow(db.prepare("UPDATE backpack_stacks SET quantity = quantity + ?2 WHERE stack_id = ?1")),
      m_insert(db.prepare("INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, ?3)")),
      m_destroy(db.prepare("DELETE FROM backpack_stacks WHERE stack_id = ?1 AND player_id = ?2")),
      m_find(db.prepare("SELECT item_id, quantity FROM backpack_stacks WHERE stack_id = ?1 AND player_id = ?2")),
      m_take(db.prepare("UPDATE backpack_stacks SET quantity = quantity - ?3 "
                        "WHERE stack_id = ?1 AND player_id = ?2 AND quantity > ?3")) {}

std::vector<Stack> BackpackStore::list(int64_t playerId) {
    std::vector<Stack> stacks;
    m_list.reset().bind(1, playerId);
    while (m_list.step() == Statement::Step::Row) {
        stacks.push_back({m_list.int64(0), m_list.int64(1), m_list.int64(2)});
    }
    m_list.reset();
    return stacks;
}

bool BackpackStore::holds(int64_t playerId, int64_t item) {
    m_holds.reset().bind(1, playerId).bind(2, item);
    const bool found = m_holds.step() == Statement::Step::Row;
    m_holds.reset();
    return found;
}

std::optional<Stack> BackpackStore::add(int64_t playerId, int64_t item, int64_t quantity, int64_t capacity) {
    m_holds.reset().bind(1, playerId).bind(2, item);
    if (m_holds.step() == Statement::Step::Row) {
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
    return ran && sqlite3_changes(m_db.handle()) == 1;
}

std::optional<Stack> BackpackStore::find(int64_t playerId, int64_t stackId) {
    m_find.reset().bind(1, stackId).bind(2, playerId);
    std::optional<Stack> stack;
    if (m_find.step() == Statement::Step::Row) {
        stack = Stack{stackId, m_find.int64(0), m_find.int64(1)};
    }
    m_find.reset();
    return stack;
}

bool BackpackStore::take(int64_t playerId, int64_t stackId, int64_t quantity) {
    const auto stack = find(playerId, stackId);
    if (!stack || quantity <= 0 || quantity > stack->quantity) {
        return false;
    }
    if (quantity == stack->quantity) {
        return destroy(playerId, stackId);
    }
    const bool ran = m_take.reset().bind(1, stackId).bind(2, playerId).bind(3, quantity).run();
    m_take.reset();
    return ran && sqlite3_changes(m_db.handle()) == 1;
}

} // namespace qp::server
