/*
 * Reads from the store the two things the handler fuzz checks around each request: the total of
 * item units (backpacks, held materials and what each resource holds at the given time) and a
 * digest made of the rows of the tables a request can change. Fixed ORDER BY clauses make equal
 * stores give equal digests.
 */
#include "Ledger.h"

#include "server/store/Stores.h"
#include "server/world/World.h"

#include <sqlite3.h>

namespace qp::fuzz {
namespace {

// The first column of the first row, or 0 when no row comes.
int64_t sum(server::Database& db, const char* sql) {
    auto statement = db.prepare(sql);
    return statement.step() == server::Statement::Step::Row ? statement.int64(0) : 0;
}

// Every column of every row, in a fixed order, as one text.
void append(server::Database& db, const char* sql, ByteSet& digest) {
    // Raw sqlite is used so every column, whatever its type, is read as bytes; SQL that does not
    // prepare traps.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &statement, nullptr) != SQLITE_OK) {
        __builtin_trap();
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
            digest.append(bytes ? ByteView(bytes, sqlite3_column_bytes(statement, i)) : ByteView("<null>"));
            // Separators close each column, row and table, so neighbouring values cannot run
            // together: columns "ab","c" and "a","bc" give different digests.
            digest.push_back('\x1f');
        }
        digest.push_back('\x1e');
    }
    sqlite3_finalize(statement);
    digest.push_back('\x1d');
}

} // namespace

Ledger Ledger::read(server::Stores& stores, const server::World& world, int64_t now) {
    server::Database& db = *stores.db;
    Ledger ledger;
    ledger.items = sum(db, "SELECT COALESCE(SUM(quantity), 0) FROM backpack_stacks") +
                   sum(db, "SELECT COALESCE(SUM(quantity), 0) FROM held_materials");
    // Resource stock is asked at `now`, so it counts what the resource holds at that time rather
    // than the stored row alone.
    for (const auto& resource : world.items.resources) {
        ledger.items += stores.resources.quantity(resource, now);
    }
    for (const char* sql : {
             "SELECT * FROM accounts ORDER BY id",
             // Not what catches up with the clock when a character is read (cultivation, life, seen).
             "SELECT player_id, name, name_key, sex, race, constitution, comprehension, mind, sense, soul, luck, "
             "agility, avatar_link, body_link, realm, lifespan, place, identity, title, faction, faction_post, "
             "rebirths, father, mother, master, partner, sin FROM characters ORDER BY player_id",
             "SELECT * FROM backpack_stacks ORDER BY stack_id",
             "SELECT * FROM resource_stock ORDER BY resource_id",
             "SELECT * FROM techniques ORDER BY player_id, slot",
             "SELECT * FROM technique_equips ORDER BY player_id, equip_slot",
             "SELECT * FROM technique_scrolls ORDER BY stack_id",
             "SELECT * FROM great_daos ORDER BY dao_id",
             "SELECT * FROM buildings ORDER BY id",
             "SELECT * FROM held_materials ORDER BY player_id, place, annex, item_id",
             "SELECT * FROM settings ORDER BY key",
         }) {
        append(db, sql, ledger.digest);
    }
    return ledger;
}

} // namespace qp::fuzz
