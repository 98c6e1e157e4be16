#pragma once

#include "text/ByteSet.h"

#include <cstdint>

namespace qp::server {
struct Stores;
struct World;
} // namespace qp::server

namespace qp::fuzz {

// What the rules must keep, read from the store between requests: every item unit in a backpack,
// held in a foundation or annex, or lying at a place (what the resources hold at `now`), and a
// digest of everything a request can change (the sessions' counters left out).
struct Ledger {
    int64_t items = 0;
    ByteSet digest;

    static Ledger read(server::Stores& stores, const server::World& world, int64_t now);
};

} // namespace qp::fuzz
