#pragma once

#include "text/ByteSet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qp::server {

// The item kinds of the world file, the attributes they carry, the resources that lie at places
// and the rules of backpacks and gathering. Texts are GBK.
struct ItemCatalog {
    // Item type codes as the client names them: 1 建材, 2 矿物, 3 药材, 4 固阵, 5 皮质, 6 功悟,
    // 7 阵法, 8 道悟, 9 神悟, 10 血脉, 11 功法, 12 大道.
    static constexpr int64_t FIRST_TYPE = 1;
    static constexpr int64_t LAST_TYPE = 12;
    static constexpr int64_t TECHNIQUE_TYPE = 11;

    // An attribute an item may carry, with the explanation the item panel shows for it.
    struct Attribute {
        int64_t id = 0;
        ByteSet name;
        ByteSet explanation;
    };
    struct AttributeValue {
        int64_t attribute = 0; // Attribute::id
        int64_t value = 0;     // positive or negative, never 0
    };
    struct Kind {
        int64_t id = 0;
        ByteSet name;
        int64_t type = 0;
        std::string picture; // a path on the picture host or a full link
        ByteSet description; // "/换行符/" marks a paragraph break
        ByteSet grade;       // empty: none
        ByteSet creator;     // empty: none
        std::vector<AttributeValue> attributes;
    };
    // A resource lying at a place. Its id (the allocation id on the wire) is unique in the world;
    // a place holds at most one resource of each kind, so the kind names it at its place.
    struct Resource {
        int64_t id = 0;
        std::string place;
        int64_t kind = 0;
        int64_t quantity = 0; // what it holds when full
        int64_t ticks = 0;    // one gathering lasts this many ticks
        int64_t yield = 0;    // units one gathering takes
        int64_t regrowthPerHour = 0;
        int64_t owner = 0; // a player's annex: only its owner gathers there; 0: anyone
    };
    struct Gathering {
        int64_t savingPerAgility = 0;   // milliseconds saved per tick for each point of 身法
        int64_t savingCap = 0;          // the saving never exceeds this (well below 1000)
        int64_t slackMs = 0;            // a result may arrive this much early (the network)
        int64_t cultivationPerTick = 0; // 修为 a finished gathering grants per tick it lasted
    };

    int64_t backpackCapacity = 0; // stacks per character
    Gathering gathering;
    std::vector<Attribute> attributes;
    std::vector<Kind> kinds;
    std::vector<Resource> resources;

    const Attribute* findAttribute(int64_t id) const;
    const Kind* findKind(int64_t id) const;
    const Resource* findResource(int64_t id) const;
    // The resource of `kind` at `place`, or null.
    const Resource* resourceAt(std::string_view place, int64_t kind) const;
    std::vector<const Resource*> resourcesAt(std::string_view place) const;
    // The per-tick saving of a character with `agility` points of 身法, in milliseconds.
    int64_t saving(int64_t agility) const;
};

} // namespace qp::server
