#pragma once

#include "server/building/Building.h"
#include "server/store/Statement.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qp::server {

class Database;

// The buildings players have raised; building names are unique by their name key
// (characterRules::nameKey). Methods never open a transaction of their own: they run inside the
// store queue's.
class BuildingStore {
public:
    explicit BuildingStore(Database& db);

    // Every building, in the order they were made.
    std::vector<Building> all();
    int64_t countAt(ByteView site);
    bool nameTaken(ByteView nameKey);
    // Stores `building` (its id is ignored) made at `now`; the building with its new id, or
    // nothing when the name key is taken.
    std::optional<Building> create(const Building& building, ByteView nameKey, int64_t now);

private:
    Database& m_db;
    Statement m_all;
    Statement m_count;
    Statement m_nameTaken;
    Statement m_insert;
};

} // namespace qp::server
