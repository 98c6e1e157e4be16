#include "server/content/WorldClock.h"

#include <algorithm>

namespace qp::server {

WorldClock::Reading WorldClock::at(int64_t now) const {
    const int64_t perYear = std::max<int64_t>(1, secondsPerYear);
    const int64_t perEra = std::max<int64_t>(1, yearsPerEra);
    const int64_t elapsed = now > since ? (now - since) / perYear : 0;
    // Years counted from year 1 of the starting era.
    const int64_t total = std::max<int64_t>(0, year - 1) + elapsed;
    return {std::max<int64_t>(1, era) + total / perEra, total % perEra + 1};
}

} // namespace qp::server
