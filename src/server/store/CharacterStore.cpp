#include "server/store/CharacterStore.h"

#include "server/store/Database.h"

namespace qp::server {

CharacterStore::CharacterStore(Database& db)
    : m_has(db.prepare("SELECT 1 FROM characters WHERE player_id = ?1")),
      m_insert(db.prepare("INSERT INTO characters (player_id, name, created_at) VALUES (?1, ?2, ?3)")) {}

bool CharacterStore::has(int64_t playerId) {
    m_has.reset().bind(1, playerId);
    const bool found = m_has.step() == Statement::Step::Row;
    m_has.reset();
    return found;
}

bool CharacterStore::create(int64_t playerId, ByteView name, int64_t now) {
    m_insert.reset().bind(1, playerId).bindBlob(2, name).bind(3, now);
    const bool ok = m_insert.run();
    m_insert.reset();
    return ok;
}

} // namespace qp::server
