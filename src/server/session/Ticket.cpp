/*
 * Makes, hashes and checks session tickets, taking the random bytes and the hash from libsodium.
 */
#include "server/session/Ticket.h"

#include "server/security/Sodium.h"
#include "text/Number.h"

#include <sodium.h>

#include <cstdint>

namespace qp::server::ticket {

ByteSet generate() {
    sodiumReady();
    constexpr uint64_t low = 100000000000000000ULL; // 10^17
    constexpr uint64_t span = 9 * low;              // up to 10^18 - 1
    uint64_t value = 0;
    // Uniform in [0, span): reject the top of the 64-bit range that would bias the result.
    constexpr uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    // Values at or above `limit`, the largest multiple of span that fits, are drawn again so that
    // value % span is uniform.
    do {
        randombytes_buf(&value, sizeof value);
    } while (value >= limit);
    // Adding low maps [0, span) onto 100000000000000000 through 999999999999999999, so every
    // ticket has 18 digits.
    return decimal(static_cast<int64_t>(low + value % span));
}

ByteSet hash(ByteView ticket) {
    sodiumReady();
    unsigned char out[32];
    // Unkeyed crypto_generichash with a 32-byte output.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(ticket.data()), ticket.size(), nullptr,
                       0);
    return ByteSet(reinterpret_cast<const char*>(out), sizeof out);
}

bool wellFormed(ByteView ticket) { return ticket.size() <= 19 && isDigits(ticket) && ticket[0] != '0'; }

} // namespace qp::server::ticket
