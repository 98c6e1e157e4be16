/*
 * Persists buildings in the buildings table through four statements prepared once in the
 * constructor and reused. Each method resets its statement, binds, steps and resets again, so no
 * statement stays active between calls. create() first checks the name key with nameTaken(), then
 * inserts, and reads the new id back from the connection's last insert rowid.
 */
#include "server/store/BuildingStore.h"

#include "server/store/Database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace qp::server {

BuildingStore::BuildingStore(Database& db)
    : m_db(db),
      m_all(db.prepare("SELECT id, owner_id, access, site, name, story, outside_link, inside_link FROM buildings "
                       "ORDER BY id")),
      m_count(db.prepare("SELECT COUNT(*) FROM buildings WHERE site = ?1")),
      m_nameTaken(db.prepare("SELECT 1 FROM buildings WHERE name_key = ?1")),
      m_insert(db.prepare("INSERT INTO buildings (owner_id, access, site, name, name_key, story, outside_link, "
                          "inside_link, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")) {}

std::vector<Building> BuildingStore::all() {
    std::vector<Building> buildings;
    m_all.reset();
    while (m_all.step() == Statement::Step::Row) {
        Building b;
        b.id = m_all.int64(0);
        b.owner = m_all.int64(1);
        b.access = m_all.int64(2);
        b.site = std::string(m_all.bytes(3));
        b.name = m_all.bytes(4);
        b.story = m_all.bytes(5);
        b.outsideLink = m_all.bytes(6);
        b.insideLink = m_all.bytes(7);
        buildings.push_back(std::move(b));
    }
    // Reset once the rows run out, so the finished statement holds no read open until the next
    // call.
    m_all.reset();
    return buildings;
}

int64_t BuildingStore::countAt(ByteView site) {
    m_count.reset().bindBlob(1, site);
    // COUNT(*) always yields one row; the 0 branch covers only a failed step.
    const int64_t count = m_count.step() == Statement::Step::Row ? m_count.int64(0) : 0;
    m_count.reset();
    return count;
}

bool BuildingStore::nameTaken(ByteView nameKey) {
    m_nameTaken.reset().bindBlob(1, nameKey);
    const bool taken = m_nameTaken.step() == Statement::Step::Row;
    m_nameTaken.reset();
    return taken;
}

std::optional<Building> BuildingStore::create(const Building& building, ByteView nameKey, int64_t now) {
    // A taken key returns nothing instead of throwing, so the caller can tell a name clash from a
    // store failure, which throws below.
    if (nameTaken(nameKey)) {
        return std::nullopt;
    }
    const bool ran = m_insert.reset()
                         .bind(1, building.owner)
                         .bind(2, building.access)
                         .bindBlob(3, building.site)
                         .bindBlob(4, building.name)
                         .bindBlob(5, nameKey)
                         .bindBlob(6, building.story)
                         .bindBlob(7, building.outsideLink)
                         .bindBlob(8, building.insideLink)
                         .bind(9, now)
                         .run();
    m_insert.reset();
    if (!ran) {
        throw std::runtime_error("buildings: a building could not be stored");
    }
    Building made = building;
    // Read right after the insert, before any other statement writes on this connection, so it is
    // the new building's rowid.
    made.id = sqlite3_last_insert_rowid(m_db.handle());
    return made;
}

} // namespace qp::server
