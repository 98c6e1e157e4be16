#pragma once

#include "server/building/Annex.h"
#include "server/store/Statement.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qp::server {

class Database;

// The annexes of buildings and the lines carved into the walls among them. Annex names are unique
// within their building by their name key (characterRules::nameKey). Methods never open a
// transaction of their own: they run inside the store queue's.
class AnnexStore {
public:
    explicit AnnexStore(Database& db);

    // Every annex, in the order they were made.
    std::vector<Annex> all();
    int64_t countIn(int64_t building);
    // Stores `annex` (its id is ignored) made at `now`; the annex with its new id, or nothing
    // when its building has an annex of that name key.
    std::optional<Annex> create(const Annex& annex, ByteView nameKey, int64_t now);

    // Carves a line into the wall `annex`, keeping only its newest `keep` lines.
    void inscribe(int64_t annex, ByteView line, int64_t keep, int64_t now);
    // The wall's lines, oldest first (at most `keep`).
    std::vector<ByteSet> inscriptions(int64_t annex, int64_t keep);

private:
    Database& m_db;
    Statement m_all;
    Statement m_count;
    Statement m_nameTaken;
    Statement m_insert;
    Statement m_inscribe;
    Statement m_trim;
    Statement m_lines;
};

} // namespace qp::server
