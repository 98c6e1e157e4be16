#include "server/trade/TradeExchange.h"

#include "server/store/Stores.h"

#include <stdexcept>

namespace qp::server::tradeExchange {
namespace {

void takeAll(BackpackStore& backpacks, const TradeBook::Side& side) {
    for (const TradeBook::Offer& offer : side.offers) {
        const auto stack = backpacks.find(side.player, offer.stack);
        if (!stack || stack->item != offer.item || !backpacks.take(side.player, offer.stack, offer.quantity)) {
            throw std::runtime_error("trade: an offered stack is gone or holds less than offered");
        }
    }
}

void giveAll(BackpackStore& backpacks, const TradeBook::Side& from, int64_t to, int64_t capacity) {
    for (const TradeBook::Offer& offer : from.offers) {
        if (!backpacks.add(to, offer.item, offer.quantity, capacity)) {
            throw std::runtime_error("trade: a backpack has no room");
        }
    }
}

} // namespace

void run(Stores& stores, const TradeBook::Side& a, const TradeBook::Side& b, int64_t capacity) {
    // Taking first frees the room of stacks given whole before anything arrives.
    takeAll(stores.backpacks, a);
    takeAll(stores.backpacks, b);
    giveAll(stores.backpacks, a, b.player, capacity);
    giveAll(stores.backpacks, b, a.player, capacity);
}

} // namespace qp::server::tradeExchange
