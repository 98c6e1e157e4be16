#include "server/store/Schema.h"

#include "server/store/Database.h"

#include <spdlog/spdlog.h>

#include <array>
#include <string>

namespace qp::server::schema {
namespace {

// Texts from the wire (names, e-mail addresses, announcement) are kept as their GBK bytes.
constexpr std::array MIGRATIONS = {
    // 1: accounts, sessions, operator settings, characters.
    R"sql(
CREATE TABLE accounts (
    id            INTEGER PRIMARY KEY,
    name          BLOB NOT NULL UNIQUE,
    email         BLOB NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    banned        INTEGER NOT NULL DEFAULT 0,
    created_at    INTEGER NOT NULL
);
CREATE TABLE sessions (
    id            INTEGER PRIMARY KEY,
    ticket_hash   BLOB NOT NULL UNIQUE,
    player_id     INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    counter_floor INTEGER NOT NULL DEFAULT 0,
    created_at    INTEGER NOT NULL,
    last_seen     INTEGER NOT NULL
);
CREATE INDEX sessions_player ON sessions(player_id);
CREATE TABLE settings (
    key   TEXT PRIMARY KEY,
    value BLOB NOT NULL
);
CREATE TABLE characters (
    player_id  INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    name       BLOB NOT NULL,
    created_at INTEGER NOT NULL
);
)sql",
    // 2: names and e-mail addresses are unique regardless of ASCII letter case; the keys they are
    // compared by (AccountStore fills them; older rows get SQL's ASCII lower case).
    R"sql(
ALTER TABLE accounts ADD COLUMN name_key BLOB;
ALTER TABLE accounts ADD COLUMN email_key BLOB;
UPDATE accounts SET name_key = CAST(lower(name) AS BLOB), email_key = CAST(lower(email) AS BLOB);
CREATE INDEX accounts_name_key ON accounts(name_key);
CREATE INDEX accounts_email_key ON accounts(email_key);
)sql",
    // 3: the whole character: sex, race, attributes, pictures, realm and growth, place, the
    // personal record; names unique by their name key (ASCII letters folded).
    R"sql(
ALTER TABLE characters ADD COLUMN name_key BLOB;
ALTER TABLE characters ADD COLUMN sex BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN race BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN constitution INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN comprehension INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN mind INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN sense INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN soul INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN luck INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN agility INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN avatar_link BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN body_link BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN realm INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN lifespan INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN place BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN cultivation INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN cultivation_rest INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN cultivation_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN seen_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN life INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN life_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN start_age INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN identity BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN title BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN faction BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN faction_post BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN rebirths INTEGER NOT NULL DEFAULT 0;
ALTER TABLE characters ADD COLUMN father BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN mother BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN master BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN partner BLOB NOT NULL DEFAULT x'';
ALTER TABLE characters ADD COLUMN sin INTEGER NOT NULL DEFAULT 0;
UPDATE characters SET name_key = name
    WHERE player_id = (SELECT MIN(player_id) FROM characters AS same WHERE same.name = characters.name);
CREATE UNIQUE INDEX characters_name_key ON characters(name_key);
CREATE INDEX characters_place ON characters(place);
)sql",
    // 4: backpacks (stacks of item kinds per character) and the live quantities of the resources
    // that lie at places (a resource without a row is full).
    R"sql(
CREATE TABLE backpack_stacks (
    stack_id  INTEGER PRIMARY KEY AUTOINCREMENT, -- never reused: a late destroy cannot hit a new stack
    player_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    item_id   INTEGER NOT NULL,
    quantity  INTEGER NOT NULL CHECK (quantity > 0)
);
CREATE INDEX backpack_stacks_player ON backpack_stacks(player_id, item_id);
CREATE TABLE resource_stock (
    resource_id INTEGER PRIMARY KEY,
    quantity    INTEGER NOT NULL CHECK (quantity >= 0),
    updated_at  INTEGER NOT NULL
);
)sql",
    // 5: techniques (ten slots per character, five equip slots naming them), the techniques
    // engraved into scroll stacks of the backpack, and great daos.
    R"sql(
CREATE TABLE techniques (
    player_id    INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    slot         INTEGER NOT NULL CHECK (slot BETWEEN 1 AND 10),
    name         BLOB NOT NULL,
    icon         BLOB NOT NULL,
    description  BLOB NOT NULL,
    level        INTEGER NOT NULL CHECK (level >= 1),
    progress     INTEGER NOT NULL CHECK (progress >= 0),
    insights     BLOB NOT NULL,            -- the insight kinds fused, "601,602"
    creator_id   INTEGER NOT NULL,
    creator_name BLOB NOT NULL,
    engraved     INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (player_id, slot)
);
CREATE TABLE technique_equips (
    player_id      INTEGER NOT NULL,
    equip_slot     INTEGER NOT NULL CHECK (equip_slot BETWEEN 1 AND 5),
    technique_slot INTEGER NOT NULL,
    PRIMARY KEY (player_id, equip_slot),
    UNIQUE (player_id, technique_slot),
    FOREIGN KEY (player_id, technique_slot) REFERENCES techniques(player_id, slot) ON DELETE CASCADE
);
CREATE TABLE technique_scrolls (
    stack_id     INTEGER PRIMARY KEY REFERENCES backpack_stacks(stack_id) ON DELETE CASCADE,
    name         BLOB NOT NULL,
    icon         BLOB NOT NULL,
    description  BLOB NOT NULL,
    level        INTEGER NOT NULL,
    insights     BLOB NOT NULL,
    creator_id   INTEGER NOT NULL,
    creator_name BLOB NOT NULL
);
CREATE TABLE great_daos (
    dao_id      INTEGER PRIMARY KEY AUTOINCREMENT, -- never reused: a late request cannot hit a new one
    player_id   INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    name        BLOB NOT NULL,
    picture     BLOB NOT NULL,
    description BLOB NOT NULL,
    level       INTEGER NOT NULL CHECK (level >= 1),
    progress    INTEGER NOT NULL CHECK (progress >= 0),
    insights    BLOB NOT NULL
);
CREATE INDEX great_daos_player ON great_daos(player_id);
)sql",
    // 6: the buildings players raise (each one a place of its own; a building outlives its
    // owner's account) and the building materials held for foundations (annex 0) and annexes.
    R"sql(
CREATE TABLE buildings (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    owner_id     INTEGER NOT NULL,
    access       INTEGER NOT NULL CHECK (access BETWEEN 1 AND 5),
    site         BLOB NOT NULL,
    name         BLOB NOT NULL,
    name_key     BLOB NOT NULL UNIQUE,
    story        BLOB NOT NULL,
    outside_link BLOB NOT NULL,
    inside_link  BLOB NOT NULL,
    created_at   INTEGER NOT NULL
);
CREATE INDEX buildings_site ON buildings(site);
CREATE TABLE held_materials (
    player_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    place     BLOB NOT NULL,
    annex     INTEGER NOT NULL,
    item_id   INTEGER NOT NULL,
    quantity  INTEGER NOT NULL CHECK (quantity > 0),
    PRIMARY KEY (player_id, place, annex, item_id)
);
)sql",
    // 7: the entry tokens of buildings (each a stack of its own, handed on whole), the annexes of
    // buildings (each a place of its own inside its building) and the lines carved into walls.
    R"sql(
CREATE TABLE building_tokens (
    stack_id    INTEGER PRIMARY KEY REFERENCES backpack_stacks(stack_id) ON DELETE CASCADE,
    building_id INTEGER NOT NULL
);
CREATE TABLE annexes (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    building_id  INTEGER NOT NULL,
    owner_id     INTEGER NOT NULL,
    kind         INTEGER NOT NULL,
    name         BLOB NOT NULL,
    name_key     BLOB NOT NULL,
    story        BLOB NOT NULL,
    outside_link BLOB NOT NULL,
    inside_link  BLOB NOT NULL,
    created_at   INTEGER NOT NULL,
    UNIQUE (building_id, name_key)
);
CREATE TABLE inscriptions (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    annex_id   INTEGER NOT NULL,
    line       BLOB NOT NULL,
    written_at INTEGER NOT NULL
);
CREATE INDEX inscriptions_annex ON inscriptions(annex_id, id);
)sql",
};

} // namespace

int latestVersion() { return static_cast<int>(MIGRATIONS.size()); }

bool migrate(Database& db) {
    const int current = db.schemaVersion();
    if (current < 0) {
        return false;
    }
    if (current > latestVersion()) {
        spdlog::error("database: schema version {} is newer than this server ({})", current, latestVersion());
        return false;
    }
    for (int version = current; version < latestVersion(); ++version) {
        Database::Transaction tx(db);
        if (!tx.active() || !db.execute(MIGRATIONS[static_cast<std::size_t>(version)])) {
            return false;
        }
        const std::string bump = "PRAGMA user_version = " + std::to_string(version + 1);
        if (!db.execute(bump.c_str()) || !tx.commit()) {
            return false;
        }
        spdlog::info("database: schema migrated to version {}", version + 1);
    }
    return true;
}

} // namespace qp::server::schema
