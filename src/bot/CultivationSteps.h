#pragma once

#include "bot/BotClient.h"

#include <cstdint>
#include <optional>
#include <vector>

// Techniques as the client's technique forms use them.
namespace qp::bot::cultivationSteps {

struct Creation {
    ByteSet offer;  // reply "26"
    ByteSet result; // reply "27"; empty when none was sent (a refused offer or a failed outcome)
};

// Creates a technique in `slot` from the insight `insight` as the creation form does: asks
// "26", meditates for the seconds the offer fixes (points ÷ speed, rounded up), and sends "27"
// only when the offered outcome is a success. Nothing when a reply did not come.
std::optional<Creation> createTechnique(BotClient& client, int64_t slot, ByteView insight, ByteView name,
                                        ByteView description);

struct Technique {
    ByteSet slot, name, icon;
};
// Reply "28" read into entries (entries without three fields are skipped; -2 is an empty list);
// nothing when no reply came.
std::optional<std::vector<Technique>> techniques(BotClient& client);

} // namespace qp::bot::cultivationSteps
