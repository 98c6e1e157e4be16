#pragma once

#include "server/cultivation/CultivationRules.h"
#include "server/building/Construction.h"
#include "server/world/Attributes.h"
#include "server/world/ItemCatalog.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
        std::string picture;            // a link as for Sex
        ByteSet description;            // "信息"
        ByteSet summary;                // one line, shown where the place is listed as an area
        ByteSet actions;                // the action rows, joined with "//"
        std::string leave;              // where "离开" leads
        std::vector<std::string> areas; // keys of the places "展开" lists, in order
    };
    // Flying between regions: from the realm `minRealm` (an index) on, to `destinations`; after
    // a flight the character rests `cooldownSeconds` before the next one.
    struct Flight {
        int64_t minRealm = 0;
        int64_t cooldownSeconds = 0;
        std::vector<std::string> destinations;
    } flight;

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
    Place start;               // key and name; the full place is in `places`
    std::vector<Place> places; // the start place among them
    ItemCatalog items;
    CultivationRules cultivationRules; // techniques and great daos
    Construction construction;

    // Places made while the server runs (the players' buildings), looked up after the file's
    // own. Safe to read from any thread; set before the server serves.
    class MorePlaces {
    public:
        virtual ~MorePlaces() = default;
        virtual const Place* find(std::string_view key) const = 0;
        // The keys of the places made at `place`, in the order they were made.
        virtual std::vector<std::string> keysAt(std::string_view place) const = 0;
    };
    std::shared_ptr<const MorePlaces> morePlaces;

    const Sex* findSex(ByteView name) const;
    const Race* findRace(ByteView name) const;
    // Never null: an index out of range gives the nearest realm.
    const Realm& realm(int64_t index) const;
    const Place* findPlace(std::string_view key) const;
    // What "展开" lists at `place`: its areas, then the places made there.
    std::vector<std::string> areasOf(const Place& place) const;
    // The names of the world's places where `item` lies as a resource, "、" between them; empty
    // when it lies nowhere.
    ByteSet placesOf(int64_t item) const;
    // The item's name and, when it lies somewhere, where: "灵木（产于落霞林）".
    ByteSet itemAndWhere(int64_t item) const;
    // The stored place of a character, or the start place when the world no longer has it.
    const Place& placeOrStart(std::string_view key) const;
    int64_t maxLife(const Attributes& total) const {
        return character.baseLife + character.lifePerConstitution * total[Attributes::CONSTITUTION];
    }
};

} // namespace qp::server
