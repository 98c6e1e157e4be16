#pragma once

#include "server/store/Stores.h"

#include <cstdint>

namespace qp::test {

// How many sessions the store holds; -1 when the count cannot be read.
inline int64_t storedSessions(server::Stores& stores) {
    server::Statement count = stores.db->prepare("SELECT count(*) FROM sessions");
    return count.step() == server::Statement::Step::Row ? count.int64(0) : -1;
}

} // namespace qp::test
