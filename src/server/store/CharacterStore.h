#pragma once

#include "server/store/Statement.h"
#include "text/ByteSet.h"

#include <cstdint>

namespace qp::server {

class Database;

// The characters table: at most one character per account (player).
class CharacterStore {
public:
    explicit CharacterStore(Database& db);

    bool has(int64_t playerId);
    bool create(int64_t playerId, ByteView name, int64_t now);

private:
    Statement m_has;
    Statement m_insert;
};

} // namespace qp::server
