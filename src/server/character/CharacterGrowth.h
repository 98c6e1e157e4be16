#pragma once

#include "server/store/CharacterStore.h"
#include "server/world/World.h"

#include <cstdint>

// How a character changes with time, computed when it is read rather than by a ticking timer:
// cultivation grows while the player is online, faster with more 心境 and never beyond the
// realm's cap; life comes back to its maximum with time.
namespace qp::server::characterGrowth {

// Allocated points plus the race's innate bonus.
Attributes total(const World& world, const StoredCharacter& character);
int64_t maxLife(const World& world, const StoredCharacter& character);
int64_t cultivationCap(const World& world, const StoredCharacter& character);

// Brings cultivation and life up to `now`. The player counts as online from the last count
// until `presenceSeconds` after they were last heard from (or until now, if sooner).
void settle(const World& world, StoredCharacter& character, int64_t now);

// Adds `amount` of cultivation earned by play, up to the realm's cap; what was added. Settle first.
int64_t gain(const World& world, StoredCharacter& character, int64_t amount);

// The player was heard from at `now`: settles, then starts a new online stretch.
void markPresence(const World& world, StoredCharacter& character, int64_t now);

} // namespace qp::server::characterGrowth
