/*
 * Carries out one trade inside a store work. It first takes every offered quantity from both
 * owners, then gives each side's offers to the other player. Any failed check throws
 * `runtime_error` so the work is rolled back as a whole.
 */
#include "server/trade/TradeExchange.h"

#include "server/store/Stores.h"

#include <algorithm>
#include <stdexcept>

namespace qp::server::tradeExchange {
namespace {

bool whole(const std::vector<int64_t>& wholeItems, int64_t item) {
    return std::find(wholeItems.begin(), wholeItems.end(), item) != wholeItems.end();
}

// Each offer is checked again against the backpack as it is now: the stack must exist for that
// player and hold the same item. A whole stack is not touched here, but its quantity must equal
// the offer.
void takeAll(BackpackStore& backpacks, const TradeBook::Side& side, const std::vector<int64_t>& wholeItems) {
    for (const TradeBook::Offer& offer : side.offers) {
        const auto stack = backpacks.stack(side.player, offer.stack);
        if (!stack || stack->item != offer.item) {
            throw std::runtime_error("trade: an offered stack is gone");
        }
        if (whole(wholeItems, offer.item)) {
            if (offer.quantity != stack->quantity) {
                throw std::runtime_error("trade: a whole stack is offered in part");
            }
            continue; // handed over as it is when the other side receives
        }
        if (!backpacks.takeFromStack(side.player, offer.stack, offer.quantity)) {
            throw std::runtime_error("trade: an offered stack holds less than offered");
        }
    }
}

// A whole stack moves by changing its owner and keeps its id and what is linked to it. Anything
// else is added as a quantity, which may merge into a stack the receiver already has.
void giveAll(BackpackStore& backpacks, const TradeBook::Side& from, int64_t to, int64_t capacity,
             const std::vector<int64_t>& wholeItems) {
    for (const TradeBook::Offer& offer : from.offers) {
        const bool given = whole(wholeItems, offer.item)
                               ? backpacks.handOver(from.player, offer.stack, to, capacity)
                               : backpacks.add(to, offer.item, offer.quantity, capacity).has_value();
        if (!given) {
            throw std::runtime_error("trade: a backpack has no room");
        }
    }
}

} // namespace

void run(Stores& stores, const TradeBook::Side& a, const TradeBook::Side& b, int64_t capacity,
         const std::vector<int64_t>& wholeItems) {
    // Taking first frees the room of stacks given whole before anything arrives.
    takeAll(stores.backpacks, a, wholeItems);
    takeAll(stores.backpacks, b, wholeItems);
    // The giving stage sees a backpack with every outgoing part-stack already taken.
    giveAll(stores.backpacks, a, b.player, capacity, wholeItems);
    giveAll(stores.backpacks, b, a.player, capacity, wholeItems);
}

} // namespace qp::server::tradeExchange
