#pragma once

#include "server/trade/TradeBook.h"

#include <cstdint>
#include <vector>

namespace qp::server {

struct Stores;

// The exchange of a trade, inside one store work: every offered quantity leaves its owner's
// stack (a stack given whole is removed, a part splits it) and joins the other player's stack
// of that kind or a new stack. Each offer is checked against the backpack as it is now: the
// stack still the owner's, of the same kind, holding enough; the receiving backpack must have
// room (at most `capacity` stacks). Anything wrong throws, so the work rolls back and nothing
// moves. Stacks of `wholeItems` (engraved scrolls carry their technique, tokens their building) never split
// or merge: an offer of one is the whole stack, which changes hands as it is.
namespace tradeExchange {

void run(Stores& stores, const TradeBook::Side& a, const TradeBook::Side& b, int64_t capacity,
         const std::vector<int64_t>& wholeItems);

} // namespace tradeExchange

} // namespace qp::server
