#pragma once

#include "text/ByteSet.h"

#include <cstdint>
#include <optional>

namespace qp::server {

// One decoded request: class, code, data and, on DF0001, the trailer's ticket and counter.
struct Request {
    ByteSet cls;
    ByteSet code;
    ByteSet data;
    bool hasTrailer = false;
    ByteSet ticket;      // the trailer up to its last "|"
    int64_t counter = 0; // the digits after it; 0 when they are missing or not digits
};

// Requests are small: a packet whose container claims or inflates to more than this is
// refused before it is inflated further (replies may take up to 16 MiB).
inline constexpr uint32_t MAX_REQUEST_BYTES = 64u * 1024u;

// A received message body (the sealed packet) as a request; nothing when it cannot be
// decoded (container, cipher, separators, header or trailer) or inflates past
// MAX_REQUEST_BYTES. No sockets involved.
std::optional<Request> decodeRequest(ByteView body);

} // namespace qp::server
