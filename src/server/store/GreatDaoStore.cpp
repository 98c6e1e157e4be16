/*
 * Stores each player's great daos in great_daos, keyed by player and dao id. Every query and
 * change is scoped by player_id, so an id belonging to another player behaves as unknown. list()
 * and find() share readGreatDao. update() rewrites only level, progress and insights, leaving
 * name, picture and description as created.
 */
#include "server/store/GreatDaoStore.h"

#include "server/store/Database.h"

#include <sqlite3.h>

namespace qp::server {
namespace {

GreatDao readGreatDao(const Statement& s) {
    // Reads by position, so both SELECTs must keep their columns in this order, which is also the
    // order of the brace initializer.
    return {s.int64(0), s.bytes(1), s.bytes(2), s.bytes(3), s.int64(4), s.int64(5), s.bytes(6)};
}

} // namespace

GreatDaoStore::GreatDaoStore(Database& db)
    : m_db(db), m_list(db.prepare("SELECT dao_id, name, picture, description, level, progress, insights "
                                  "FROM great_daos WHERE player_id = ?1 ORDER BY dao_id")),
      m_find(db.prepare("SELECT dao_id, name, picture, description, level, progress, insights "
                        "FROM great_daos WHERE player_id = ?1 AND dao_id = ?2")),
      m_create(db.prepare("INSERT INTO great_daos (player_id, name, picture, description, level, progress, insights) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")),
      m_update(db.prepare("UPDATE great_daos SET level = ?3, progress = ?4, insights = ?5 "
                          "WHERE player_id = ?1 AND dao_id = ?2")),
      m_remove(db.prepare("DELETE FROM great_daos WHERE player_id = ?1 AND dao_id = ?2")) {}

std::vector<GreatDao> GreatDaoStore::list(int64_t playerId) {
    std::vector<GreatDao> daos;
    m_list.reset().bind(1, playerId);
    while (m_list.step() == Statement::Step::Row) {
        daos.push_back(readGreatDao(m_list));
    }
    m_list.reset();
    return daos;
}

std::optional<GreatDao> GreatDaoStore::find(int64_t playerId, int64_t id) {
    m_find.reset().bind(1, playerId).bind(2, id);
    std::optional<GreatDao> found;
    if (m_find.step() == Statement::Step::Row) {
        found = readGreatDao(m_find);
    }
    m_find.reset();
    return found;
}

int64_t GreatDaoStore::create(int64_t playerId, const GreatDao& d) {
    m_create.reset()
        .bind(1, playerId)
        .bindBlob(2, d.name)
        .bindBlob(3, d.picture)
        .bindBlob(4, d.description)
        .bind(5, d.level)
        .bind(6, d.progress)
        .bindBlob(7, d.insights);
    const bool ok = m_create.run();
    m_create.reset();
    // 0 marks failure; otherwise this is the rowid SQLite assigned to the inserted row on this
    // connection.
    return ok ? sqlite3_last_insert_rowid(m_db.handle()) : 0;
}

bool GreatDaoStore::update(int64_t playerId, const GreatDao& d) {
    const bool ran = m_update.reset()
                         .bind(1, playerId)
                         .bind(2, d.id)
                         .bind(3, d.level)
                         .bind(4, d.progress)
                         .bindBlob(5, d.insights)
                         .run();
    m_update.reset();
    // False when no row changed: no dao with this id for this player.
    return ran && sqlite3_changes(m_db.handle()) == 1;
}

bool GreatDaoStore::remove(int64_t playerId, int64_t id) {
    const bool ran = m_remove.reset().bind(1, playerId).bind(2, id).run();
    m_remove.reset();
    // Same rule: a dao of another player, or one already removed, yields false.
    return ran && sqlite3_changes(m_db.handle()) == 1;
}

} // namespace qp::server
