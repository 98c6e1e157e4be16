#pragma once

namespace qp::server {

// Initialises libsodium once per process; false when it cannot be used (no random source).
bool sodiumReady();

} // namespace qp::server
