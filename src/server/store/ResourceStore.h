#pragma once

#include "server/store/Statement.h"
#include "server/world/ItemCatalog.h"

#include <cstdint>

namespace qp::server {

class Database;

// The live quantities of the resources that lie at places. A resource without a row is full;
// what was taken grows back at the resource's rate per hour, counted from stored times when read.
// Methods never open a transaction of their own: they run inside the store queue's.
class ResourceStore {
public:
    explicit ResourceStore(Database& db);

    // What the resource holds at `now` (Unix seconds).
    int64_t quantity(const ItemCatalog::Resource& resource, int64_t now);

    struct Taken {
        int64_t taken = 0; // 0: there was nothing left
        int64_t left = 0;
    };
    // Takes up to `amount` at `now`.
    Taken take(const ItemCatalog::Resource& resource, int64_t amount, int64_t now);

private:
    struct Stock {
        int64_t quantity = 0;
        int64_t at = 0; // the time from which regrowth is counted
    };
    Stock current(const ItemCatalog::Resource& resource, int64_t now);

    Statement m_find;
    Statement m_save;
};

} // namespace qp::server
