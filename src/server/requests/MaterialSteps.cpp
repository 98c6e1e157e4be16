/*
 * Provides the steps shared by pouring building materials from the backpack into a foundation or
 * annex and taking them back. Requests are read with fieldsOf, which checks the field count and
 * that the first field is the caller's id. The read asks go to pour or withdraw inside store work
 * started by replyWith, whose completion sends the result or -1. pour and withdraw answer every
 * refusal before changing anything, then move quantities between the backpack and foundation
 * stores, and returnHeld moves back whatever the backpack has room for. opening builds the form's
 * first reply.
 */
#include "server/requests/MaterialSteps.h"

#include "protocol/Separators.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Number.h"

#include <algorithm>
#include <stdexcept>

namespace qp::server::materialSteps {
namespace {

constexpr std::size_t MAX_ID_DIGITS = 18;
// Nine digits keep a quantity below one billion, so adding it to a held total stays far from
// int64_t overflow.
constexpr std::size_t MAX_QUANTITY_DIGITS = 9;
constexpr int64_t BUILDING_MATERIAL_TYPE = 1;

// The entries of the material list: stack id "|￥|" name, "|*|" between them.
ByteSet materialChoices(const ItemCatalog& items, const std::vector<Stack>& stacks) {
    ByteSet choices;
    for (const Stack& stack : stacks) {
        // Only building materials are offered; other stacks are left out entirely, not shown as
        // empty entries.
        if (!isBuildingMaterial(items, stack.item)) {
            continue;
        }
        if (!choices.empty()) {
            choices += separators::STAR_SEPARATOR;
        }
        choices += decimal(stack.id);
        choices += separators::YUAN_SEPARATOR;
        // findKind cannot be null here, because isBuildingMaterial has just found the kind.
        choices += items.findKind(stack.item)->name;
    }
    return choices;
}

} // namespace

int64_t idOf(ByteView field) {
    return isDigits(field) && field.size() <= MAX_ID_DIGITS ? toInt64(field) : 0;
}

// Zero is accepted here, and callers decide how to refuse it: pour answers -3 and readWithdraw
// refuses the ask.
std::optional<int64_t> quantityOf(ByteView field) {
    if (!isDigits(field) || field.size() > MAX_QUANTITY_DIGITS) {
        return std::nullopt;
    }
    return toInt64(field);
}

std::optional<FieldList> fieldsOf(const Call& call, int count) {
    FieldList fields(separators::FIELD_SEPARATOR);
    if (fields.parse(call.request.data) != count || !call.speaksFor(fields.bytes(1))) {
        return std::nullopt;
    }
    return fields;
}

bool isBuildingMaterial(const ItemCatalog& items, int64_t item) {
    const ItemCatalog::Kind* kind = items.findKind(item);
    return kind && kind->type == BUILDING_MATERIAL_TYPE;
}

ByteSet opening(const Game& game, std::string_view picture, int64_t cap, const std::vector<Stack>& stacks) {
    FieldList reply(separators::FIELD_SEPARATOR);
    reply.add(game.pictureLink(picture));
    reply.add(cap);
    // With no materials a "0" stands for the list: an empty last field would not be read as one,
    // and the form would take the reply for a malformed one.
    const ByteSet choices = materialChoices(game.world().items, stacks);
    reply.add(choices.empty() ? ByteSet("0") : choices);
    return reply.build();
}

ByteSet pour(Stores& stores, const ItemCatalog& items, int64_t playerId, const Target& target, int64_t stackId,
             int64_t quantity) {
    // The stack is looked up for this player, so another player's stack id answers -2, just like a
    // missing one.
    const auto stack = stores.backpacks.stack(playerId, stackId);
    if (!stack) {
        return "-2";
    }
    // Answers go in this order: no stack -2, not a material or a zero quantity -3, more than the
    // stack holds -2, over the cap -3; e.g. with a cap of 100 and 80 held, pouring 30 answers -3
    // and pouring 20 fills it to 100.
    if (!isBuildingMaterial(items, stack->item) || quantity <= 0) {
        return "-3";
    }
    if (quantity > stack->quantity) {
        return "-2";
    }
    if (stores.foundations.total(playerId, target.place, target.annex) + quantity > target.cap) {
        return "-3";
    }
    // Building materials merge into one stack per kind, so the kind's stack is this one.
    if (!stores.backpacks.take(playerId, stack->item, quantity)) {
        throw std::runtime_error("buildings: a stack could not give its materials");
    }
    stores.foundations.add(playerId, target.place, target.annex, stack->item, quantity);
    // The reply gives the item id, its name, the quantity poured and the stack id it came from.
    FieldList reply(separators::FIELD_SEPARATOR);
    reply.add(stack->item);
    reply.add(items.findKind(stack->item)->name);
    reply.add(quantity);
    reply.add(stackId);
    return reply.build();
}

std::optional<PourAsk> readPour(const Call& call) {
    const auto fields = fieldsOf(call, 3);
    if (!fields) {
        return std::nullopt;
    }
    const int64_t stackId = idOf(fields->bytes(2));
    const auto quantity = quantityOf(fields->bytes(3));
    if (stackId <= 0 || !quantity) {
        return std::nullopt;
    }
    return PourAsk{stackId, *quantity};
}

std::optional<WithdrawAsk> readWithdraw(const Call& call) {
    const auto fields = fieldsOf(call, 3);
    const int64_t item = fields ? idOf(fields->bytes(2)) : 0;
    const auto quantity = fields ? quantityOf(fields->bytes(3)) : std::nullopt;
    if (item <= 0 || !quantity || *quantity <= 0) {
        return std::nullopt;
    }
    return WithdrawAsk{item, *quantity};
}

bool roomFor(Stores& stores, const ItemCatalog& items, int64_t playerId, int64_t item) {
    // A kind already carried merges into its existing stack and needs no free slot; any other kind
    // needs fewer stacks than backpackCapacity.
    return stores.backpacks.holds(playerId, item) ||
           static_cast<int64_t>(stores.backpacks.list(playerId).size()) < items.backpackCapacity;
}

Stack takeBack(Stores& stores, const ItemCatalog& items, int64_t playerId, ByteView place, int64_t annex, int64_t item,
               int64_t quantity) {
    // Callers check holdings and room first, so either failure here throws instead of answering.
    if (!stores.foundations.take(playerId, place, annex, item, quantity)) {
        throw std::runtime_error("buildings: held materials could not be taken back");
    }
    const auto stack = stores.backpacks.add(playerId, item, quantity, items.backpackCapacity);
    if (!stack) {
        throw std::runtime_error("buildings: a backpack with room took nothing");
    }
    return *stack;
}

void returnHeld(Stores& stores, const ItemCatalog& items, int64_t playerId, ByteView place, int64_t annex) {
    // Kinds without room in the backpack stay held, and nothing is reported for them.
    for (const HeldMaterial& m : stores.foundations.list(playerId, place, annex)) {
        if (roomFor(stores, items, playerId, m.item)) {
            takeBack(stores, items, playerId, place, annex, m.item, m.quantity);
        }
    }
}

ByteSet withdraw(Stores& stores, const ItemCatalog& items, int64_t playerId, ByteView place, int64_t annex,
                 const WithdrawAsk& ask) {
    const auto held = stores.foundations.list(playerId, place, annex);
    // A single held entry of the item must cover the whole quantity; e.g. with 40 held, asking for
    // 50 answers -1.
    const bool holds = std::any_of(held.begin(), held.end(), [&](const HeldMaterial& m) {
        return m.item == ask.item && m.quantity >= ask.quantity;
    });
    if (!holds) {
        return "-1";
    }
    if (!roomFor(stores, items, playerId, ask.item)) {
        return "-2";
    }
    const Stack stack = takeBack(stores, items, playerId, place, annex, ask.item, ask.quantity);
    FieldList reply(separators::FIELD_SEPARATOR);
    // The reply gives the backpack stack the materials landed in, that stack's quantity as add
    // returned it, and the item id.
    reply.add(stack.id);
    reply.add(stack.quantity);
    reply.add(ask.item);
    return reply.build();
}

void replyWith(const CallPtr& call, std::function<ByteSet(Stores&)> work) {
    // The work runs in the store; a failed run, seen as an empty optional, answers -1.
    call->ctx.store.run<ByteSet>(std::move(work),
                                 [call](std::optional<ByteSet> reply) { call->reply->send(reply ? *reply : "-1"); });
}

} // namespace qp::server::materialSteps
