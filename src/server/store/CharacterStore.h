#pragma once

#include "server/store/Statement.h"
#include "server/world/Attributes.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <optional>

namespace qp::server {

class Database;

// One character as stored; texts are GBK.
struct StoredCharacter {
    int64_t playerId = 0;
    ByteSet name;
    ByteSet sex;
    ByteSet race;
    Attributes allocated; // the points the player spread, without the race's innate bonus
    ByteSet avatarLink;
    ByteSet bodyLink;  // empty: the default picture of the sex
    int64_t realm = 0; // index into the world's realms
    int64_t lifespan = 0;
    ByteSet place; // key of the place the character is at

    // Growth is computed from these when it is read (CharacterGrowth).
    int64_t cultivation = 0;
    int64_t cultivationRest = 0; // what is left over of a point, in the growth's own units
    int64_t cultivationAt = 0;   // Unix seconds up to which cultivation has been counted
    int64_t seenAt = 0;          // the last time the player was heard from
    int64_t life = 0;
    int64_t lifeAt = 0;

    int64_t createdAt = 0;
    int64_t startAge = 0; // years, at creation

    ByteSet identity, title, faction, factionPost;
    int64_t rebirths = 0;
    ByteSet father, mother, master, partner;
    int64_t sin = 0;
};

// The characters table: at most one character per account (player); names are unique by their
// name key (characterRules::nameKey). Methods never open a transaction of their own: they run
// inside the store queue's.
class CharacterStore {
public:
    explicit CharacterStore(Database& db);

    bool has(int64_t playerId);
    std::optional<StoredCharacter> find(int64_t playerId);
    bool nameTaken(ByteView nameKey);
    // False when the player already has a character or the name key is taken.
    bool create(const StoredCharacter& character, ByteView nameKey);

    bool setBodyLink(int64_t playerId, ByteView link);
    bool setPlace(int64_t playerId, ByteView place);
    // Writes the computed growth and the last time the player was heard from.
    bool saveGrowth(const StoredCharacter& character);

private:
    Database& m_db;
    Statement m_has;
    Statement m_find;
    Statement m_nameTaken;
    Statement m_insert;
    Statement m_setBodyLink;
    Statement m_setPlace;
    Statement m_saveGrowth;
};

} // namespace qp::server
