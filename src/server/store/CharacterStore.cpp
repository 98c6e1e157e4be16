/*
 * Keeps one row per player in the characters table, reading and writing every field of
 * StoredCharacter through statements prepared once and reset after each use. The column list macro
 * fixes one order: find() reads it with a running column index and create() binds it with a
 * running parameter number, so both must follow the macro exactly. The update methods touch only a
 * few columns and, like create(), report success only when SQLite reports exactly one changed row,
 * so an unknown player id yields false rather than an error.
 */
#include "server/store/CharacterStore.h"

#include "server/store/Database.h"

#include <sqlite3.h>

namespace qp::server {
namespace {

// The columns of a character, in the order find() reads and create() binds them.
#define QP_CHARACTER_COLUMNS                                                                                           \
    "player_id, name, sex, race, constitution, comprehension, mind, sense, soul, luck, agility, avatar_link, "         \
    "body_link, realm, lifespan, place, cultivation, cultivation_rest, cultivation_at, seen_at, life, life_at, "       \
    "created_at, start_age, identity, title, faction, faction_post, rebirths, father, mother, master, partner, sin"

} // namespace

// The insert names the 34 columns of the macro plus name_key, hence the 35 placeholders; a new
// column means extending the macro, the placeholder list, and the reads and binds at the same
// position.
CharacterStore::CharacterStore(Database& db)
    : m_db(db), m_has(db.prepare("SELECT 1 FROM characters WHERE player_id = ?1")),
      m_find(db.prepare("SELECT " QP_CHARACTER_COLUMNS " FROM characters WHERE player_id = ?1")),
      m_nameTaken(db.prepare("SELECT 1 FROM characters WHERE name_key = ?1")),
      m_insert(db.prepare("INSERT OR IGNORE INTO characters (" QP_CHARACTER_COLUMNS
                          ", name_key) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
                          "?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, "
                          "?33, ?34, ?35)")),
      m_setBodyLink(db.prepare("UPDATE characters SET body_link = ?2 WHERE player_id = ?1")),
      m_setPlace(db.prepare("UPDATE characters SET place = ?2 WHERE player_id = ?1")),
      m_saveGrowth(db.prepare("UPDATE characters SET cultivation = ?2, cultivation_rest = ?3, cultivation_at = ?4, "
                              "seen_at = ?5, life = ?6, life_at = ?7 WHERE player_id = ?1")) {}

bool CharacterStore::has(int64_t playerId) {
    m_has.reset().bind(1, playerId);
    const bool found = m_has.step() == Statement::Step::Row;
    m_has.reset();
    return found;
}

std::optional<StoredCharacter> CharacterStore::find(int64_t playerId) {
    m_find.reset().bind(1, playerId);
    // No row means this player has no character; the statement is reset before returning so it
    // does not stay open.
    if (m_find.step() != Statement::Step::Row) {
        m_find.reset();
        return std::nullopt;
    }
    const Statement& s = m_find;
    StoredCharacter c;
    int col = 0;
    c.playerId = s.int64(col++);
    c.name = s.bytes(col++);
    c.sex = s.bytes(col++);
    c.race = s.bytes(col++);
    // One column per attribute value, in array order, covering the seven columns constitution
    // through agility; the array must hold exactly that many values for avatar_link to land on the
    // next read.
    for (int64_t& value : c.allocated.values) {
        value = s.int64(col++);
    }
    c.avatarLink = s.bytes(col++);
    c.bodyLink = s.bytes(col++);
    c.realm = s.int64(col++);
    c.lifespan = s.int64(col++);
    c.place = s.bytes(col++);
    c.cultivation = s.int64(col++);
    c.cultivationRest = s.int64(col++);
    c.cultivationAt = s.int64(col++);
    c.seenAt = s.int64(col++);
    c.life = s.int64(col++);
    c.lifeAt = s.int64(col++);
    c.createdAt = s.int64(col++);
    c.startAge = s.int64(col++);
    c.identity = s.bytes(col++);
    c.title = s.bytes(col++);
    c.faction = s.bytes(col++);
    c.factionPost = s.bytes(col++);
    c.rebirths = s.int64(col++);
    c.father = s.bytes(col++);
    c.mother = s.bytes(col++);
    c.master = s.bytes(col++);
    c.partner = s.bytes(col++);
    c.sin = s.int64(col++);
    // Reset only after the last column is read, since SQLite's column data belongs to the current
    // row.
    m_find.reset();
    return c;
}

bool CharacterStore::nameTaken(ByteView nameKey) {
    m_nameTaken.reset().bindBlob(1, nameKey);
    const bool taken = m_nameTaken.step() == Statement::Step::Row;
    m_nameTaken.reset();
    return taken;
}

bool CharacterStore::create(const StoredCharacter& c, ByteView nameKey) {
    Statement& s = m_insert;
    s.reset();
    // Both helpers pre-increment p, so the first bind goes to ?1 and the name key, bound last,
    // goes to ?35.
    int p = 0;
    const auto number = [&](int64_t value) { s.bind(++p, value); };
    const auto text = [&](ByteView value) { s.bindBlob(++p, value); };
    number(c.playerId);
    text(c.name);
    text(c.sex);
    text(c.race);
    for (const int64_t value : c.allocated.values) {
        number(value);
    }
    text(c.avatarLink);
    text(c.bodyLink);
    number(c.realm);
    number(c.lifespan);
    text(c.place);
    // The macro's columns from cultivation through start_age, in that order.
    for (const int64_t value :
         {c.cultivation, c.cultivationRest, c.cultivationAt, c.seenAt, c.life, c.lifeAt, c.createdAt, c.startAge}) {
        number(value);
    }
    for (const ByteSet* value : {&c.identity, &c.title, &c.faction, &c.factionPost}) {
        text(*value);
    }
    number(c.rebirths);
    for (const ByteSet* value : {&c.father, &c.mother, &c.master, &c.partner}) {
        text(*value);
    }
    number(c.sin);
    text(nameKey);
    // OR IGNORE: a taken player id or name key inserts nothing and is no error of the transaction.
    const bool inserted = s.run() && sqlite3_changes(m_db.handle()) == 1;
    s.reset();
    return inserted;
}

bool CharacterStore::setBodyLink(int64_t playerId, ByteView link) {
    m_setBodyLink.reset().bind(1, playerId).bindBlob(2, link);
    // Exactly one changed row is required; zero means no character has this player id.
    const bool ok = m_setBodyLink.run() && sqlite3_changes(m_db.handle()) == 1;
    m_setBodyLink.reset();
    return ok;
}

bool CharacterStore::setPlace(int64_t playerId, ByteView place) {
    m_setPlace.reset().bind(1, playerId).bindBlob(2, place);
    const bool ok = m_setPlace.run() && sqlite3_changes(m_db.handle()) == 1;
    m_setPlace.reset();
    return ok;
}

// Only the growth columns and seen_at are written; every other field of the struct is ignored.
bool CharacterStore::saveGrowth(const StoredCharacter& c) {
    m_saveGrowth.reset()
        .bind(1, c.playerId)
        .bind(2, c.cultivation)
        .bind(3, c.cultivationRest)
        .bind(4, c.cultivationAt)
        .bind(5, c.seenAt)
        .bind(6, c.life)
        .bind(7, c.lifeAt);
    const bool ok = m_saveGrowth.run() && sqlite3_changes(m_db.handle()) == 1;
    m_saveGrowth.reset();
    return ok;
}

} // namespace qp::server
