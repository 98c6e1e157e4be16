#pragma once

#include "server/store/CharacterStore.h"
#include "server/world/World.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qp::server {

struct Stores;

// What techniques and great daos share inside a store work (the character's cultivation, the
// insights in the backpack) and in reading requests.
namespace cultivationWork {

// The player's character with its cultivation brought up to `now`; nothing without one.
std::optional<StoredCharacter> settled(Stores& stores, const World& world, int64_t playerId, int64_t now);
// Takes `amount` of the settled character's cultivation and stores it; false (nothing taken)
// when it has less.
bool spend(Stores& stores, StoredCharacter& character, int64_t amount);
int64_t comprehension(const World& world, const StoredCharacter& character);

// The insights of `type` the player carries: id "|￥|" name, entries "|*|" apart; empty when none.
ByteSet insightList(Stores& stores, const ItemCatalog& items, int64_t playerId, int64_t type);
// Whether `item` is an insight kind of `type`.
bool isInsight(const ItemCatalog& items, int64_t item, int64_t type);
// The list of fused kinds with `item` added once ("601,602").
ByteSet withKind(ByteView kinds, int64_t item);

// The fields of a request split at `separator` without cutting a GBK character (a trailing
// separator gives no empty last field).
std::vector<ByteSet> fields(ByteView data, ByteView separator);
// A positive number written as plain digits (at most 18); 0 for anything else.
int64_t positive(ByteView field);
// Whole-number amounts as players type them: digits with an optional leading '-'; nothing for
// anything else.
std::optional<int64_t> amount(ByteView field);
// "Y" or "N".
ByteView outcome(bool success);
// Fields joined with the separator between them only.
ByteSet joined(const std::vector<ByteSet>& parts, ByteView separator);
// Whether an attempt succeeds with `percent` chance (0 to 100).
bool roll(int64_t percent);

} // namespace cultivationWork

} // namespace qp::server
