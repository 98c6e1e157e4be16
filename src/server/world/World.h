#pragma once

#include "server/world/Attributes.h"
#include "server/world/ItemCatalog.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qp::server {

// The world's content as the world file describes it; texts are GBK, ready for the wire.
// Loaded once at start (WorldLoader) and read-only afterwards. Later content (places, items,
// resources, techniques, buildings) gets its own members here and its own tables in the file.
struct World {
    struct Sex {
        ByteSet name;
        // Picture links: a path on the server's picture host ("/avatars/male.png") or a full
        // http/https link.
        std::string avatar;
        std::string body;
    };
    struct Race {
        ByteSet name;
        Attributes innate;
    };
    struct Realm {
        ByteSet name;
        int64_t cultivationCap = 0; // cultivation cannot grow beyond it in this realm
        int64_t lifespan = 0;       // years
    };
    struct Place {
        std::string key; // ASCII
        ByteSet name;
    };

    struct Character {
        int64_t talentPoints = 0; // the pool a new character spreads
        int64_t startAge = 0;     // years
        int64_t baseLife = 0;     // life without any 体质
        int64_t lifePerConstitution = 0;
        int64_t lifeRegenPerMinute = 0;
        ByteSet identity; // 身份 of a new character
        ByteSet none;     // what a field shows where nothing applies ("无")
    } character;

    struct Cultivation {
        int64_t perOnlineMinute = 0;
        int64_t mindBonusPercent = 0; // each point of 心境 adds this many percent to the rate
        int64_t presenceSeconds = 0;  // a player counts as online this long after being heard from
    } cultivation;

    std::vector<Sex> sexes;
    std::vector<Race> races;
    std::vector<Realm> realms; // in order; a new character starts in the first
    Place start;
    ItemCatalog items;

    const Sex* findSex(ByteView name) const;
    const Race* findRace(ByteView name) const;
    // Never null: an index out of range gives the nearest realm.
    const Realm& realm(int64_t index) const;
    int64_t maxLife(const Attributes& total) const {
        return character.baseLife + character.lifePerConstitution * total[Attributes::CONSTITUTION];
    }
};

} // namespace qp::server
