#pragma once

#include "server/store/Statement.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qp::server {

class Database;

// One great dao of a character. Texts are GBK.
struct GreatDao {
    int64_t id = 0;
    ByteSet name;
    ByteSet picture; // a link; empty: the world's picture
    ByteSet description;
    int64_t level = 1;
    int64_t progress = 0;
    ByteSet insights; // the insight kinds fused, "801,802"
};

// The great daos of each character; ids are never reused. Methods never open a transaction of
// their own: they run inside the store queue's.
class GreatDaoStore {
public:
    explicit GreatDaoStore(Database& db);

    // The player's great daos in the order they were created.
    std::vector<GreatDao> list(int64_t playerId);
    // Only the player's own.
    std::optional<GreatDao> find(int64_t playerId, int64_t id);
    // A new one; its id, or 0 when it could not be stored.
    int64_t create(int64_t playerId, const GreatDao& dao);
    bool update(int64_t playerId, const GreatDao& dao);
    // False when the player has no such great dao.
    bool remove(int64_t playerId, int64_t id);

private:
    Database& m_db;
    Statement m_list;
    Statement m_find;
    Statement m_create;
    Statement m_update;
    Statement m_remove;
};

} // namespace qp::server
