/*
 * Stores annexes and their wall inscriptions through statements prepared once; each method resets
 * its statement before binding and after use. Creating checks the name key within the building
 * before inserting, and carving a line inserts it and trims the wall to its newest lines in the
 * same call. Writes that fail are thrown as runtime errors.
 */
#include "server/store/AnnexStore.h"

#include "server/store/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace qp::server {

// m_trim deletes every line of the annex that is not among its newest ?2 by id; m_lines reads the
// newest ?2 lines, newest first.
AnnexStore::AnnexStore(Database& db)
    : m_db(db), m_all(db.prepare("SELECT id, building_id, owner_id, kind, name, story, outside_link, inside_link "
                                 "FROM annexes ORDER BY id")),
      m_count(db.prepare("SELECT COUNT(*) FROM annexes WHERE building_id = ?1")),
      m_nameTaken(db.prepare("SELECT 1 FROM annexes WHERE building_id = ?1 AND name_key = ?2")),
      m_insert(db.prepare("INSERT INTO annexes (building_id, owner_id, kind, name, name_key, story, outside_link, "
                          "inside_link, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")),
      m_inscribe(db.prepare("INSERT INTO inscriptions (annex_id, line, written_at) VALUES (?1, ?2, ?3)")),
      m_trim(db.prepare("DELETE FROM inscriptions WHERE annex_id = ?1 AND id NOT IN "
                        "(SELECT id FROM inscriptions WHERE annex_id = ?1 ORDER BY id DESC LIMIT ?2)")),
      m_lines(db.prepare("SELECT line FROM inscriptions WHERE annex_id = ?1 ORDER BY id DESC LIMIT ?2")) {}

std::vector<Annex> AnnexStore::all() {
    std::vector<Annex> annexes;
    m_all.reset();
    while (m_all.step() == Statement::Step::Row) {
        Annex a;
        a.id = m_all.int64(0);
        a.building = m_all.int64(1);
        a.owner = m_all.int64(2);
        a.kind = m_all.int64(3);
        a.name = m_all.bytes(4);
        a.story = m_all.bytes(5);
        a.outsideLink = m_all.bytes(6);
        a.insideLink = m_all.bytes(7);
        annexes.push_back(std::move(a));
    }
    m_all.reset();
    return annexes;
}

int64_t AnnexStore::countIn(int64_t building) {
    m_count.reset().bind(1, building);
    // COUNT(*) yields a row even for a building with no annexes; the 0 fallback covers only a step
    // that returns none.
    const int64_t count = m_count.step() == Statement::Step::Row ? m_count.int64(0) : 0;
    m_count.reset();
    return count;
}

std::optional<Annex> AnnexStore::create(const Annex& annex, ByteView nameKey, int64_t now) {
    m_nameTaken.reset().bind(1, annex.building).bindBlob(2, nameKey);
    // Matched by the caller's name key, not the name: two names sharing a key clash within one
    // building, while the same key in another building does not.
    const bool taken = m_nameTaken.step() == Statement::Step::Row;
    m_nameTaken.reset();
    if (taken) {
        return std::nullopt;
    }
    const bool ran = m_insert.reset()
                         .bind(1, annex.building)
                         .bind(2, annex.owner)
                         .bind(3, annex.kind)
                         .bindBlob(4, annex.name)
                         .bindBlob(5, nameKey)
                         .bindBlob(6, annex.story)
                         .bindBlob(7, annex.outsideLink)
                         .bindBlob(8, annex.insideLink)
                         .bind(9, now)
                         .run();
    m_insert.reset();
    if (!ran) {
        throw std::runtime_error("annexes: an annex could not be stored");
    }
    // The returned annex is the caller's copy with only the id replaced by the insert's row id.
    Annex made = annex;
    made.id = sqlite3_last_insert_rowid(m_db.handle());
    return made;
}

void AnnexStore::inscribe(int64_t annex, ByteView line, int64_t keep, int64_t now) {
    const bool ran = m_inscribe.reset().bind(1, annex).bindBlob(2, line).bind(3, now).run() &&
                     m_trim.reset().bind(1, annex).bind(2, keep).run();
    m_inscribe.reset();
    m_trim.reset();
    if (!ran) {
        throw std::runtime_error("annexes: a line could not be carved");
    }
}

std::vector<ByteSet> AnnexStore::inscriptions(int64_t annex, int64_t keep) {
    std::vector<ByteSet> lines;
    m_lines.reset().bind(1, annex).bind(2, keep);
    while (m_lines.step() == Statement::Step::Row) {
        lines.push_back(m_lines.bytes(0));
    }
    m_lines.reset();
    // The query yields newest first; reversing gives the caller oldest first, e.g. ids 7, 6, 5
    // become 5, 6, 7.
    std::reverse(lines.begin(), lines.end());
    return lines;
}

} // namespace qp::server
