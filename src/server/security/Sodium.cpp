/*
 * A function-local static runs sodium_init once per process and keeps whether it returned a
 * non-negative result.
 */
#include "server/security/Sodium.h"

#include <sodium.h>

namespace qp::server {

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace qp::server
