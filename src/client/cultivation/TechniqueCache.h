#pragma once

#include <QString>
#include <array>

namespace qp {

// The numbers a server offer fixes for one timed meditation: the progress points to reach, the
// points added per second and the outcome ("N" makes a technique creation fail; every other
// meditation succeeds only with "Y").
struct MeditationOffer {
    QString total;
    QString step;
    QString outcome;
};

// One filled technique slot as the list reply names it: slot number (as received), name and
// icon link. A blank entry has three empty texts.
struct TechniqueEntry {
    QString slot;
    QString name;
    QString iconLink;
};

// One equip slot: its number and the technique slot equipped there. A blank entry has two
// empty texts.
struct EquipEntry {
    QString equipSlot;
    QString techniqueSlot;
};

// What the technique windows keep between a reply and a later click. Index 0 of the arrays is
// unused so that slot n lives at [n]. Read and written on the user-interface thread only (the
// reply handlers run there too).
struct TechniqueCache {
    static constexpr int SLOTS = 10;
    static constexpr int EQUIP_SLOTS = 5;

    // Empty until the first list reply with entries, then always eleven entries.
    std::array<TechniqueEntry, SLOTS + 1> techniques{};
    bool hasList = false;
    // Overwritten when a list reply names the slot, never cleared.
    std::array<QString, SLOTS + 1> iconLinks{};
    // Overwritten when a reply puts a technique into the equip slot, never cleared.
    std::array<EquipEntry, EQUIP_SLOTS + 1> equipped{};
    QString selectedEquipSlot;     // "1".."5", the equip slot whose button was pressed last
    QString selectedTechniqueSlot; // "1".."10", the technique slot whose button was pressed last

    // Creation: fields 5, 6 and 7 of reply "26".
    MeditationOffer create;
    // Improvement: the slot the window works on and the last breakthrough offer ("35").
    QString improveSlot;
    MeditationOffer breakthrough;

    // The name of technique slot n, or an empty text when the list does not hold it.
    QString nameOf(int slot) const {
        return hasList && slot >= 1 && slot <= SLOTS ? techniques[static_cast<std::size_t>(slot)].name : QString();
    }
};

// What the great-dao windows keep: the grid row the improvement window works on and the
// numbers of the last creation and breakthrough offers.
struct GreatDaoCache {
    int row = -1;
    MeditationOffer create;       // reply "44"
    MeditationOffer breakthrough; // reply "52"
};

} // namespace qp
