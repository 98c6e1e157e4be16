/*
 * Tracks building materials held per player, place and annex in held_materials, one row per item
 * kind. add() merges into that row with an upsert and returns the new amount. take() reads the
 * amount first, then either shrinks the row or deletes it when it would reach zero, so no row is
 * left holding 0. clear() drops every row of one foundation or annex. Statements are prepared once
 * and reset after each use.
 */
#include "server/store/FoundationStore.h"

#include "server/store/Database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace qp::server {

FoundationStore::FoundationStore(Database& db)
    : m_db(db),
      m_list(db.prepare("SELECT item_id, quantity FROM held_materials WHERE player_id = ?1 AND place = ?2 AND "
                        "annex = ?3 ORDER BY rowid")),
      m_total(db.prepare("SELECT COALESCE(SUM(quantity), 0) FROM held_materials WHERE player_id = ?1 AND "
                         "place = ?2 AND annex = ?3")),
      m_holds(db.prepare("SELECT 1 FROM held_materials WHERE player_id = ?1 AND item_id = ?2 LIMIT 1")),
      m_add(db.prepare("INSERT INTO held_materials (player_id, place, annex, item_id, quantity) VALUES "
                       "(?1, ?2, ?3, ?4, ?5) ON CONFLICT (player_id, place, annex, item_id) DO UPDATE SET "
                       "quantity = quantity + ?5 RETURNING quantity")),
      m_held(db.prepare("SELECT quantity FROM held_materials WHERE player_id = ?1 AND place = ?2 AND annex = ?3 "
                        "AND item_id = ?4")),
      m_shrink(db.prepare("UPDATE held_materials SET quantity = quantity - ?5 WHERE player_id = ?1 AND "
                          "place = ?2 AND annex = ?3 AND item_id = ?4 AND quantity > ?5")),
      m_dropEmpty(db.prepare("DELETE FROM held_materials WHERE player_id = ?1 AND place = ?2 AND annex = ?3 AND "
                             "item_id = ?4 AND quantity = ?5")),
      m_clear(db.prepare("DELETE FROM held_materials WHERE player_id = ?1 AND place = ?2 AND annex = ?3")) {}

std::vector<HeldMaterial> FoundationStore::list(int64_t playerId, ByteView place, int64_t annex) {
    std::vector<HeldMaterial> held;
    m_list.reset().bind(1, playerId).bindBlob(2, place).bind(3, annex);
    while (m_list.step() == Statement::Step::Row) {
        held.push_back({m_list.int64(0), m_list.int64(1)});
    }
    m_list.reset();
    return held;
}

int64_t FoundationStore::total(int64_t playerId, ByteView place, int64_t annex) {
    m_total.reset().bind(1, playerId).bindBlob(2, place).bind(3, annex);
    // SUM over no rows is NULL; COALESCE in the query makes an empty foundation total 0.
    const int64_t sum = m_total.step() == Statement::Step::Row ? m_total.int64(0) : 0;
    m_total.reset();
    return sum;
}

bool FoundationStore::holds(int64_t playerId, int64_t item) {
    m_holds.reset().bind(1, playerId).bind(2, item);
    const bool found = m_holds.step() == Statement::Step::Row;
    m_holds.reset();
    return found;
}

int64_t FoundationStore::add(int64_t playerId, ByteView place, int64_t annex, int64_t item, int64_t quantity) {
    // ?5 is both the inserted quantity and the increment on conflict: holding 4 and adding 3
    // returns 7.
    m_add.reset().bind(1, playerId).bindBlob(2, place).bind(3, annex).bind(4, item).bind(5, quantity);
    if (m_add.step() != Statement::Step::Row) {
        m_add.reset();
        throw std::runtime_error("foundation: materials could not be added");
    }
    const int64_t held = m_add.int64(0);
    m_add.reset();
    return held;
}

bool FoundationStore::take(int64_t playerId, ByteView place, int64_t annex, int64_t item, int64_t quantity) {
    // Zero or negative amounts are refused before any lookup.
    if (quantity <= 0) {
        return false;
    }
    m_held.reset().bind(1, playerId).bindBlob(2, place).bind(3, annex).bind(4, item);
    const int64_t held = m_held.step() == Statement::Step::Row ? m_held.int64(0) : 0;
    m_held.reset();
    if (quantity > held) {
        return false;
    }
    // With 5 held, taking 5 deletes the row and taking 3 leaves 2; the shrink's quantity > ?5 and
    // the delete's quantity = ?5 repeat the choice in SQL.
    Statement& change = quantity == held ? m_dropEmpty : m_shrink;
    const bool ran =
        change.reset().bind(1, playerId).bindBlob(2, place).bind(3, annex).bind(4, item).bind(5, quantity).run();
    change.reset();
    // Once the read has confirmed enough is held, exactly one row must change; anything else
    // throws rather than returning false.
    if (!ran || sqlite3_changes(m_db.handle()) != 1) {
        throw std::runtime_error("foundation: materials could not be taken back");
    }
    return true;
}

void FoundationStore::clear(int64_t playerId, ByteView place, int64_t annex) {
    // Clearing a foundation that holds nothing is no error: the delete simply removes no rows.
    if (!m_clear.reset().bind(1, playerId).bindBlob(2, place).bind(3, annex).run()) {
        throw std::runtime_error("foundation: materials could not be cleared");
    }
    m_clear.reset();
}

} // namespace qp::server
