/*
 * Links backpack stacks to the building they open. `give` makes one separate stack per token
 * through the backpack store and records its building. `holds` and `buildingOf` look up tokens by
 * their stack, so a token belongs to whoever owns its stack.
 */
#include "server/store/TokenStore.h"

#include "server/store/BackpackStore.h"
#include "server/store/Database.h"

#include <stdexcept>

namespace qp::server {

TokenStore::TokenStore(Database& db)
    : m_insert(db.prepare("INSERT INTO building_tokens (stack_id, building_id) VALUES (?1, ?2)")),
      m_holds(db.prepare("SELECT 1 FROM building_tokens JOIN backpack_stacks USING (stack_id) "
                         "WHERE player_id = ?1 AND building_id = ?2 LIMIT 1")),
      m_buildingOf(db.prepare("SELECT building_id FROM building_tokens WHERE stack_id = ?1")) {}

// The loop stops at the first stack the backpack cannot take and reports how many it gave. For
// example, with a count of 3 and room for only 2, it returns 2. A failed link throws, so the work
// rolls back, including the stacks it already added.
int64_t TokenStore::give(BackpackStore& backpacks, int64_t playerId, int64_t tokenItem, int64_t building, int64_t count,
                         int64_t capacity) {
    int64_t given = 0;
    for (; given < count; ++given) {
        const auto stack = backpacks.addApart(playerId, tokenItem, capacity);
        if (!stack) {
            break;
        }
        const bool ran = m_insert.reset().bind(1, stack->id).bind(2, building).run();
        m_insert.reset();
        if (!ran) {
            throw std::runtime_error("tokens: a token could not be stored");
        }
    }
    return given;
}

// Joining on the stack's owner means a traded token counts for its new holder.
bool TokenStore::holds(int64_t playerId, int64_t building) {
    m_holds.reset().bind(1, playerId).bind(2, building);
    const bool held = m_holds.step() == Statement::Step::Row;
    m_holds.reset();
    return held;
}

std::optional<int64_t> TokenStore::buildingOf(int64_t stackId) {
    m_buildingOf.reset().bind(1, stackId);
    std::optional<int64_t> building;
    if (m_buildingOf.step() == Statement::Step::Row) {
        building = m_buildingOf.int64(0);
    }
    m_buildingOf.reset();
    return building;
}

} // namespace qp::server
