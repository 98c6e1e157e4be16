#pragma once

#include "server/store/Statement.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <vector>

namespace qp::server {

class Database;

// Building materials one player has poured into a foundation at a place (annex 0) or into an
// annex of a building (annex: the annex kind).
struct HeldMaterial {
    int64_t item = 0;
    int64_t quantity = 0;
};

// The materials held for foundations and annexes, per player, place and annex, one row per item
// kind. They stay until the building is made or the player takes them back. Methods never open
// a transaction of their own: they run inside the store queue's.
class FoundationStore {
public:
    static constexpr int64_t FOUNDATION = 0;

    explicit FoundationStore(Database& db);

    // In the order the kinds were first poured in.
    std::vector<HeldMaterial> list(int64_t playerId, ByteView place, int64_t annex);
    int64_t total(int64_t playerId, ByteView place, int64_t annex);
    // Whether any foundation or annex of the player holds some of `item`.
    bool holds(int64_t playerId, int64_t item);
    // What is held of `item` afterwards.
    int64_t add(int64_t playerId, ByteView place, int64_t annex, int64_t item, int64_t quantity);
    // Takes `quantity` (1 up to what is held) of `item` back; false when that much is not held.
    bool take(int64_t playerId, ByteView place, int64_t annex, int64_t item, int64_t quantity);
    // Empties the foundation or annex (its materials went into a building).
    void clear(int64_t playerId, ByteView place, int64_t annex);

private:
    Database& m_db;
    Statement m_list;
    Statement m_total;
    Statement m_holds;
    Statement m_add;
    Statement m_held;
    Statement m_shrink;
    Statement m_dropEmpty;
    Statement m_clear;
};

} // namespace qp::server
