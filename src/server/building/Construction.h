#pragma once

#include "text/ByteSet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qp::server {

// What building takes, as the world file sets it ([buildings], [[building_sites]], [[annexes]]):
// the places where foundations may be laid, the building materials that count as core, and the
// annex kinds a building can be extended with. Texts are GBK.
struct Construction {
    // A place that offers "建造": how many buildings it takes and how many materials one
    // foundation there may hold.
    struct Site {
        std::string place;
        int64_t limit = 0;
        int64_t materialCap = 0;
    };
    // What an annex grows for its owner to gather: an item, how much it holds when full, the
    // ticks and yield of one gathering and its regrowth per hour.
    struct Growth {
        int64_t item = 0;
        int64_t quantity = 0;
        int64_t ticks = 0;
        int64_t yield = 0;
        int64_t regrowthPerHour = 0;
    };
    // An annex kind: its code (the number before "、" in the client's list), its name, the item
    // kind the player must carry to start one (one is used up when the annex is made), how many
    // materials one may hold, what it grows and how many inscriptions its wall keeps (0: none).
    struct Annex {
        int64_t kind = 0;
        ByteSet name;
        int64_t needs = 0;
        int64_t materialCap = 0;
        std::vector<Growth> grows;
        int64_t inscriptions = 0;
    };

    int64_t minMaterials = 0;       // a foundation needs at least this many materials in all
    std::vector<int64_t> coreItems; // item kinds that count as core materials
    std::string picture;            // the outside picture of a building that names none
    ByteSet actions;                // the action rows of every building, joined with "//"
    int64_t annexLimit = 0;         // annexes one building takes (0: no limit)
    int64_t tokenItem = 0;          // the item kind of a building's entry token (0: none)
    int64_t tokensOnCreation = 0;   // tokens the owner of a new token-guarded building receives
    std::vector<Site> sites;
    std::vector<Annex> annexes;

    const Site* site(std::string_view place) const;
    const Annex* annex(int64_t kind) const;
    bool isCore(int64_t item) const;
};

} // namespace qp::server
