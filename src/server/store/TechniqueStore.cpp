/*
 * Reads and writes a character's techniques, its equip slots and the techniques held by scroll
 * stacks, each through one statement prepared once. Every method resets its statement, binds it,
 * runs it, then resets it again so the statement holds nothing between calls. Reads go through
 * `readTechnique`, whose column positions follow the shared column list. `remove`, `equip` and
 * `unequip` judge success by the connection's change count, so their result depends on nothing
 * else running on the connection between their statement and that read.
 */
#include "server/store/TechniqueStore.h"

#include "server/store/Database.h"

#include <sqlite3.h>

namespace qp::server {
namespace {

// The highest slot `freeSlot` may hand out.
constexpr int64_t SLOTS = 10;

// One column list for the selects and the upsert, so the indexes in `readTechnique` stay valid for
// every query built from it.
#define QP_TECHNIQUE_COLUMNS                                                                                           \
    "slot, name, icon, description, level, progress, insights, creator_id, creator_name, engraved"

// Column indexes 0 to 9 follow the column list. Any nonzero `engraved` value reads as true.
Technique readTechnique(const Statement& s) {
    Technique t;
    t.slot = s.int64(0);
    t.name = s.bytes(1);
    t.icon = s.bytes(2);
    t.description = s.bytes(3);
    t.level = s.int64(4);
    t.progress = s.int64(5);
    t.insights = s.bytes(6);
    t.creatorId = s.int64(7);
    t.creatorName = s.bytes(8);
    t.engraved = s.int64(9) != 0;
    return t;
}

} // namespace

// The upsert writes a new row or overwrites every column of the existing one for that player and
// slot. `INSERT OR IGNORE` turns an equip conflict into zero changes rather than an error. The
// scroll select fills slot, progress and engraved with literal 0, so it has the same ten-column
// shape and `readTechnique` can read it.
TechniqueStore::TechniqueStore(Database& db)
    : m_db(db),
      m_list(db.prepare("SELECT " QP_TECHNIQUE_COLUMNS " FROM techniques WHERE player_id = ?1 ORDER BY slot")),
      m_find(db.prepare("SELECT " QP_TECHNIQUE_COLUMNS " FROM techniques WHERE player_id = ?1 AND slot = ?2")),
      m_save(db.prepare("INSERT INTO techniques (player_id, " QP_TECHNIQUE_COLUMNS
                        ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
                        "ON CONFLICT (player_id, slot) DO UPDATE SET name = ?3, icon = ?4, description = ?5, "
                        "level = ?6, progress = ?7, insights = ?8, creator_id = ?9, creator_name = ?10, "
                        "engraved = ?11")),
      m_remove(db.prepare("DELETE FROM techniques WHERE player_id = ?1 AND slot = ?2")),
      m_equipped(db.prepare(
          "SELECT equip_slot, technique_slot FROM technique_equips WHERE player_id = ?1 ORDER BY equip_slot")),
      m_equip(db.prepare("INSERT OR IGNORE INTO technique_equips (player_id, equip_slot, technique_slot) "
                         "VALUES (?1, ?2, ?3)")),
      m_unequip(db.prepare("DELETE FROM technique_equips WHERE player_id = ?1 AND technique_slot = ?2")),
      m_saveScroll(db.prepare("INSERT INTO technique_scrolls (stack_id, name, icon, description, level, insights, "
                              "creator_id, creator_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")),
      m_scroll(db.prepare("SELECT 0, name, icon, description, level, 0, insights, creator_id, creator_name, 0 "
                          "FROM technique_scrolls WHERE stack_id = ?1")) {}

// The rows come back sorted by slot, which `freeSlot` relies on.
std::vector<Technique> TechniqueStore::list(int64_t playerId) {
    std::vector<Technique> techniques;
    m_list.reset().bind(1, playerId);
    while (m_list.step() == Statement::Step::Row) {
        techniques.push_back(readTechnique(m_list));
    }
    m_list.reset();
    return techniques;
}

std::optional<Technique> TechniqueStore::find(int64_t playerId, int64_t slot) {
    m_find.reset().bind(1, playerId).bind(2, slot);
    std::optional<Technique> found;
    if (m_find.step() == Statement::Step::Row) {
        found = readTechnique(m_find);
    }
    m_find.reset();
    return found;
}

// This walks the sorted slots until the first gap. For slots 1, 2 and 4, `next` stops at 3. For
// slots 1 to 10 it reaches 11, which is above SLOTS, so the result is empty.
std::optional<int64_t> TechniqueStore::freeSlot(int64_t playerId) {
    int64_t next = 1;
    for (const Technique& t : list(playerId)) {
        if (t.slot != next) {
            break;
        }
        ++next;
    }
    return next <= SLOTS ? std::optional<int64_t>(next) : std::nullopt;
}

// The result is only whether the statement ran. An upsert changes one row whether the technique is
// new or replaced.
bool TechniqueStore::save(int64_t playerId, const Technique& t) {
    m_save.reset()
        .bind(1, playerId)
        .bind(2, t.slot)
        .bindBlob(3, t.name)
        .bindBlob(4, t.icon)
        .bindBlob(5, t.description)
        .bind(6, t.level)
        .bind(7, t.progress)
        .bindBlob(8, t.insights)
        .bind(9, t.creatorId)
        .bindBlob(10, t.creatorName)
        .bind(11, t.engraved ? 1 : 0);
    const bool ok = m_save.run();
    m_save.reset();
    return ok;
}

// The change count is that of the latest finished statement on the connection. When the slot was
// already empty, the delete succeeds but changes 0 rows, so the method returns false.
bool TechniqueStore::remove(int64_t playerId, int64_t slot) {
    const bool ran = m_remove.reset().bind(1, playerId).bind(2, slot).run();
    m_remove.reset();
    return ran && sqlite3_changes(m_db.handle()) == 1;
}

std::vector<std::pair<int64_t, int64_t>> TechniqueStore::equipped(int64_t playerId) {
    std::vector<std::pair<int64_t, int64_t>> pairs;
    m_equipped.reset().bind(1, playerId);
    while (m_equipped.step() == Statement::Step::Row) {
        pairs.emplace_back(m_equipped.int64(0), m_equipped.int64(1));
    }
    m_equipped.reset();
    return pairs;
}

// When the insert is ignored because of a conflict, no row changes, so the method returns false
// rather than reporting an error.
bool TechniqueStore::equip(int64_t playerId, int64_t equipSlot, int64_t techniqueSlot) {
    const bool ran = m_equip.reset().bind(1, playerId).bind(2, equipSlot).bind(3, techniqueSlot).run();
    m_equip.reset();
    return ran && sqlite3_changes(m_db.handle()) == 1;
}

bool TechniqueStore::unequip(int64_t playerId, int64_t techniqueSlot) {
    const bool ran = m_unequip.reset().bind(1, playerId).bind(2, techniqueSlot).run();
    m_unequip.reset();
    return ran && sqlite3_changes(m_db.handle()) == 1;
}

bool TechniqueStore::saveScroll(int64_t stackId, const Technique& t) {
    m_saveScroll.reset()
        .bind(1, stackId)
        .bindBlob(2, t.name)
        .bindBlob(3, t.icon)
        .bindBlob(4, t.description)
        .bind(5, t.level)
        .bindBlob(6, t.insights)
        .bind(7, t.creatorId)
        .bindBlob(8, t.creatorName);
    const bool ok = m_saveScroll.run();
    m_saveScroll.reset();
    return ok;
}

// `scroll` returns a technique with slot 0, progress 0 and not engraved, whatever it held before
// it was engraved.
std::optional<Technique> TechniqueStore::scroll(int64_t stackId) {
    m_scroll.reset().bind(1, stackId);
    std::optional<Technique> found;
    if (m_scroll.step() == Statement::Step::Row) {
        found = readTechnique(m_scroll);
    }
    m_scroll.reset();
    return found;
}

} // namespace qp::server
