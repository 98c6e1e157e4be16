#pragma once

#include "server/store/Statement.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qp::server {

class Database;

// One technique in a slot, or as it was engraved into a scroll. Texts are GBK.
struct Technique {
    int64_t slot = 0; // 1 to 10; 0 in a scroll
    ByteSet name;
    ByteSet icon; // a link; empty: the world's icon
    ByteSet description;
    int64_t level = 1;
    int64_t progress = 0;  // cultivation poured into the level
    ByteSet insights;      // the insight kinds fused, "601,602"
    int64_t creatorId = 0; // the player who created it: only they may engrave it
    ByteSet creatorName;
    bool engraved = false;
};

// Techniques in their ten slots per character, the five equip slots that name them and the
// techniques that scroll stacks of the backpack hold. Methods never open a transaction of
// their own: they run inside the store queue's.
class TechniqueStore {
public:
    explicit TechniqueStore(Database& db);

    // The player's techniques by slot.
    std::vector<Technique> list(int64_t playerId);
    std::optional<Technique> find(int64_t playerId, int64_t slot);
    // The lowest slot (1 to 10) without a technique; nothing when all are taken.
    std::optional<int64_t> freeSlot(int64_t playerId);
    // Writes the technique into its slot, whole (a new one or an existing one changed).
    bool save(int64_t playerId, const Technique& technique);
    // Removes it and takes it off its equip slot; false when the slot was empty.
    bool remove(int64_t playerId, int64_t slot);

    // (equip slot, technique slot) pairs by equip slot.
    std::vector<std::pair<int64_t, int64_t>> equipped(int64_t playerId);
    // False when the equip slot is taken or the technique is equipped elsewhere.
    bool equip(int64_t playerId, int64_t equipSlot, int64_t techniqueSlot);
    // False when the technique was not equipped.
    bool unequip(int64_t playerId, int64_t techniqueSlot);

    // The technique a scroll stack holds (it goes when the stack goes).
    bool saveScroll(int64_t stackId, const Technique& technique);
    std::optional<Technique> scroll(int64_t stackId);

private:
    Database& m_db;
    Statement m_list;
    Statement m_find;
    Statement m_save;
    Statement m_remove;
    Statement m_equipped;
    Statement m_equip;
    Statement m_unequip;
    Statement m_saveScroll;
    Statement m_scroll;
};

} // namespace qp::server
