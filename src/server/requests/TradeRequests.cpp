/*
 * Handles the trade messages: invite and answer open a trade in the trade book kept in Social;
 * offer, withdraw and confirm change one side of it; summary hands both sides to the store to
 * exchange the items once both players agree. Backpack reads and the exchange go through the store
 * queue asynchronously, so each store callback looks the trade up again by its id, since it may
 * have ended meanwhile. A side's pendingOffers counts offers still being checked in the store.
 * While it is nonzero, that player's later offer, withdraw, confirm and summary messages wait in
 * the side's queue, and runWaiting replays them in order. Setting completing closes a trade to
 * further changes while the exchange runs.
 */
#include "server/requests/TradeRequests.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/social/Social.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/trade/TradeExchange.h"
#include "server/trade/TradeTexts.h"
#include "server/world/Game.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

namespace qp::server::tradeRequests {
namespace {

// Quantities beyond this are refused before anything is added up.
constexpr std::size_t MAX_QUANTITY_DIGITS = 9;

// Pushed as "02" to both players by changed() when confirmations are cleared after an offer
// changes.
const ByteSet CHANGED_NOTICE = gbk("/#红色/ 提示：/#白色/ 交易物品有了变动，双方的确认都已取消，请核对后重新确认。");

// A positive id written as plain digits.
std::optional<int64_t> idOf(ByteView field) {
    // At most 18 digits, so the value always fits in int64_t, whose maximum has 19 digits; zero,
    // as in "0" or "000", is refused by the check below.
    if (!isDigits(field) || field.size() > 18) {
        return std::nullopt;
    }
    const int64_t id = toInt64(field);
    return id > 0 ? std::optional<int64_t>(id) : std::nullopt;
}

std::optional<int64_t> quantityOf(ByteView field) {
    // Nine digits cap a quantity at 999999999, so "1000000000" is refused and the sum formed in
    // offer() stays far from overflow.
    if (!isDigits(field) || field.size() > MAX_QUANTITY_DIGITS) {
        return std::nullopt;
    }
    const int64_t quantity = toInt64(field);
    return quantity > 0 ? std::optional<int64_t>(quantity) : std::nullopt;
}

void pushToBoth(const Presence& presence, const TradeBook::Trade& trade, ByteView code, ByteView data) {
    presence.pushTo(trade.a.player, code, data);
    presence.pushTo(trade.b.player, code, data);
}

// The sender's trade, when `peerField` names the other side and offers may still change.
TradeBook::Trade* openTradeWith(Social& social, int64_t player, ByteView peerField) {
    TradeBook::Trade* trade = social.trades.find(player);
    const auto peer = idOf(peerField);
    // A completing trade is refused as well, so nothing changes the offers that the store is
    // exchanging.
    if (!trade || trade->completing || !peer || TradeBook::otherOf(*trade, player).player != *peer) {
        return nullptr;
    }
    return trade;
}

// After a change of an offer: confirmations made before it no longer hold, and both are told.
void changed(Social& social, TradeBook::Trade& trade) {
    // Both players are told only when clearConfirmations returns true.
    if (TradeBook::clearConfirmations(trade)) {
        pushToBoth(social.presence, trade, "02", CHANGED_NOTICE);
    }
}

// Builds offer entry "|&|" owner id; the resize cuts the separator that build() leaves after the
// last field.
ByteSet offerPush(const ItemCatalog& items, const TradeBook::Offer& offer, int64_t owner) {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(tradeTexts::entry(items, offer));
    fields.add(decimal(owner));
    ByteSet text = fields.build();
    text.resize(text.size() - separators::FIELD_SEPARATOR.size());
    return text;
}

// Puts `handler` off while the player's earlier offers are being checked in the store or
// earlier messages wait for them, so each player's messages take effect in the order they came;
// true when it was put off.
bool waitsForOffers(const CallPtr& call, void (*handler)(const CallPtr&)) {
    TradeBook::Trade* trade = call->ctx.social.trades.find(call->session->playerId);
    if (!trade) {
        return false;
    }
    TradeBook::Side& side = TradeBook::sideOf(*trade, call->session->playerId);
    // Outside a trade nothing waits. While replaying, the handler runs at once, because runWaiting
    // is the caller. Otherwise a message waits when an offer is still in the store or older
    // messages are queued ahead of it, so it cannot overtake them.
    if (side.replaying || (side.pendingOffers == 0 && side.waiting.empty())) {
        return false;
    }
    // The CallPtr is captured by value, so the call stays alive until the queued message is
    // replayed.
    side.waiting.push_back([call, handler] { handler(call); });
    return true;
}

// Takes the messages that waited, in order, until an offer goes to the store again.
void runWaiting(Social& social, int64_t tradeId, int64_t player) {
    // Stops as soon as a replayed offer raises pendingOffers again; the store callback of that
    // offer calls runWaiting later and resumes the queue.
    for (;;) {
        // Each message may end the trade.
        TradeBook::Trade* trade = social.trades.byId(tradeId);
        if (!trade) {
            return;
        }
        TradeBook::Side& side = TradeBook::sideOf(*trade, player);
        if (side.pendingOffers > 0 || side.waiting.empty()) {
            return;
        }
        const auto next = std::move(side.waiting.front());
        side.waiting.erase(side.waiting.begin());
        // The entry is removed before it runs. The replaying flag lets the handler's own
        // waitsForOffers call through instead of queueing the message again.
        side.replaying = true;
        next();
        // The handler may have closed the trade, so the side is found again by id rather than
        // through the reference taken before the call.
        if (TradeBook::Trade* still = social.trades.byId(tradeId)) {
            TradeBook::sideOf(*still, player).replaying = false;
        }
    }
}

ByteSet pair(int64_t first, int64_t second) {
    return decimal(first) + "|" + decimal(second);
}

void complete(const CallPtr& call, TradeBook::Trade& trade) {
    ServerContext& ctx = call->ctx;
    // Set first: from here openTradeWith refuses this trade, so offers, withdrawals, confirmations
    // and summaries are dropped while the exchange runs.
    trade.completing = true;
    const int64_t capacity = ctx.game.world().items.backpackCapacity;
    const World& world = ctx.game.world();
    // Item ids handed to tradeExchange::run: the technique scroll item, plus the construction
    // token item when it is nonzero.
    std::vector<int64_t> wholeItems = {world.cultivationRules.techniques.scrollItem};
    if (world.construction.tokenItem != 0) {
        wholeItems.push_back(world.construction.tokenItem);
    }
    ctx.store.run<bool>(
        [a = trade.a, b = trade.b, capacity, wholeItems = std::move(wholeItems)](Stores& stores) {
            tradeExchange::run(stores, a, b, capacity, wholeItems);
            return true;
        },
        [call, tradeId = trade.id](std::optional<bool> done) {
            Social& social = call->ctx.social;
            // When close() finds no trade with this id, nothing is pushed or logged.
            const auto sides = social.trades.close(tradeId);
            if (!sides) {
                return;
            }
            // An empty result, meaning the store work gave no value, is answered with -1;
            // otherwise -2, the code for a completed exchange.
            const ByteView result = done ? "-2" : "-1";
            spdlog::info("trade {} between players {} and {} {}", tradeId, sides->first, sides->second,
                         done ? "completed" : "could not complete; nothing moved");
            social.presence.pushTo(sides->first, "07", result);
            social.presence.pushTo(sides->second, "07", result);
        });
}

} // namespace

void invite(const CallPtr& call) {
    const int64_t self = call->session->playerId;
    Social& social = call->ctx.social;
    const Presence::Person* inviter = social.presence.find(self);
    // A sender with no valid player id, or one not found in presence, gets no push at all, not
    // even -1.
    if (self <= 0 || !inviter) {
        return;
    }
    FieldList fields(separators::BAR_SEPARATOR);
    // The target is read only when there are exactly two fields and the first is the sender's own
    // id; anything else counts as malformed and gets -1.
    const auto target = fields.parse(call->request.data) == 2 && call->speaksFor(fields.bytes(1))
                            ? idOf(fields.bytes(2))
                            : std::nullopt;
    const auto tell = [&](ByteView value) { social.presence.pushTo(self, "03", value); };
    if (!target || *target == self) {
        tell("-1");
        return;
    }
    const Presence::Person* invitee = social.presence.find(*target);
    if (!invitee || invitee->place != inviter->place) {
        tell("-2");
        return;
    }
    // One invitation of a pair waits at a time: the invited player is asked once.
    if (social.trades.trading(self) || social.trades.trading(*target) || social.trades.invited(self, *target)) {
        tell("-3");
        return;
    }
    social.trades.invite(self, *target);
    FieldList push(separators::FIELD_SEPARATOR);
    push.add(inviter->name);
    push.add(decimal(self));
    ByteSet text = push.build();
    text.resize(text.size() - separators::FIELD_SEPARATOR.size());
    social.presence.pushTo(*target, "04", text);
    tell("1");
}

void answer(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    // Malformed answers are dropped silently; only the inviter is ever pushed to, and only once
    // the invitation was found.
    if (fields.parse(call->request.data) != 3 || !call->speaksFor(fields.bytes(2))) {
        return;
    }
    const auto inviterId = idOf(fields.bytes(1));
    const ByteSet reply = fields.bytes(3);
    const int64_t self = call->session->playerId;
    Social& social = call->ctx.social;
    // Because of short-circuiting, takeInvitation runs only for a well-formed answer of 1 or 2,
    // and it runs before the place and trading checks below.
    if (!inviterId || (reply != "1" && reply != "2") || !social.trades.takeInvitation(*inviterId, self)) {
        return;
    }
    if (reply == "2") {
        social.presence.pushTo(*inviterId, "05", "-1");
        return;
    }
    const Presence::Person* inviter = social.presence.find(*inviterId);
    const Presence::Person* invitee = social.presence.find(self);
    // Either player may have left or moved since the invitation went out; the inviter then gets
    // the same -2 that invite gives.
    if (!inviter || !invitee || inviter->place != invitee->place) {
        social.presence.pushTo(*inviterId, "03", "-2");
        return;
    }
    const TradeBook::Trade* trade = social.trades.open(*inviterId, self);
    // A null trade is answered with -3, the code invite uses for a player who is already trading.
    if (!trade) {
        social.presence.pushTo(*inviterId, "03", "-3");
        return;
    }
    spdlog::debug("trade {} opened between players {} and {}", trade->id, *inviterId, self);
    social.presence.pushTo(*inviterId, "05", "1");
    pushToBoth(social.presence, *trade, "06", pair(*inviterId, self));
}

void cancel(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    if (fields.parse(call->request.data) != 2) {
        return;
    }
    const int64_t self = call->session->playerId;
    Social& social = call->ctx.social;
    const TradeBook::Trade* trade = social.trades.find(self);
    const auto first = idOf(fields.bytes(1));
    const auto second = idOf(fields.bytes(2));
    if (!trade || !first || !second) {
        return;
    }
    // There is no speaksFor check here. Instead, the trade is the sender's own and both ids must
    // be its players in either order, e.g. "5|9" or "9|5" for players 5 and 9.
    const bool named = (*first == trade->a.player && *second == trade->b.player) ||
                       (*first == trade->b.player && *second == trade->a.player);
    if (named) {
        social.cancelTrade(self);
    }
}

void offer(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    if (fields.parse(call->request.data) != 4 || !call->speaksFor(fields.bytes(3))) {
        return;
    }
    // This comes after the format test but before the trade checks, so a queued offer is judged
    // against the trade as it stands when it is replayed.
    if (waitsForOffers(call, offer)) {
        return;
    }
    const int64_t self = call->session->playerId;
    const auto stackId = idOf(fields.bytes(1));
    const auto quantity = quantityOf(fields.bytes(2));
    TradeBook::Trade* trade = openTradeWith(call->ctx.social, self, fields.bytes(4));
    // A confirmed player cannot change offers; this is checked again when the store answers.
    if (!stackId || !quantity || !trade || TradeBook::sideOf(*trade, self).confirmed) {
        return;
    }
    // Counted before the store read so that this player's later messages queue behind it; the
    // callback counts it down.
    ++TradeBook::sideOf(*trade, self).pendingOffers;
    call->ctx.store.run<std::optional<Stack>>(
        [self, stack = *stackId](Stores& stores) { return stores.backpacks.stack(self, stack); },
        [call, self, tradeId = trade->id, quantity = *quantity](std::optional<std::optional<Stack>> found) {
            Social& social = call->ctx.social;
            const ItemCatalog& items = call->ctx.game.world().items;
            // The trade may have ended while the store read the stack.
            TradeBook::Trade* trade = social.trades.byId(tradeId);
            if (!trade) {
                return;
            }
            TradeBook::Side& side = TradeBook::sideOf(*trade, self);
            --side.pendingOffers;
            // An empty outer optional means the store gave no result; an empty inner one means the
            // player has no such stack. Both refuse the offer.
            const Stack* stack = found && *found ? &**found : nullptr;
            // Every condition is checked again, since the trade may have started completing or the
            // player confirmed while the read was pending. The quantity adds to what is already
            // offered of the stack: a stack of 10 with 6 offered accepts 4 more but not 5.
            if (stack && !trade->completing && !side.confirmed && items.findKind(stack->item) &&
                TradeBook::offered(side, stack->id) + quantity <= stack->quantity) {
                const TradeBook::Offer& now = TradeBook::add(side, stack->id, stack->item, quantity);
                pushToBoth(social.presence, *trade, "08", offerPush(items, now, self));
                changed(social, *trade);
            }
            // Runs whether or not the offer was taken, so a refused offer releases the queue too.
            runWaiting(social, tradeId, self);
        });
}

void withdraw(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    if (fields.parse(call->request.data) != 3 || !call->speaksFor(fields.bytes(2))) {
        return;
    }
    if (waitsForOffers(call, withdraw)) {
        return;
    }
    const int64_t self = call->session->playerId;
    Social& social = call->ctx.social;
    const auto stackId = idOf(fields.bytes(1));
    TradeBook::Trade* trade = openTradeWith(social, self, fields.bytes(3));
    if (!stackId || !trade) {
        return;
    }
    TradeBook::Side& side = TradeBook::sideOf(*trade, self);
    // A false result from TradeBook::withdraw changes nothing and pushes nothing.
    if (side.confirmed || !TradeBook::withdraw(side, *stackId)) {
        return;
    }
    pushToBoth(social.presence, *trade, "09", decimal(*stackId) + "|" + decimal(self));
    // Clears both confirmations, since the other player confirmed against the offers as they were.
    changed(social, *trade);
}

void confirm(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    if (fields.parse(call->request.data) != 2 || !call->speaksFor(fields.bytes(1))) {
        return;
    }
    if (waitsForOffers(call, confirm)) {
        return;
    }
    const int64_t self = call->session->playerId;
    Social& social = call->ctx.social;
    TradeBook::Trade* trade = openTradeWith(social, self, fields.bytes(2));
    if (!trade || TradeBook::sideOf(*trade, self).confirmed) {
        return;
    }
    // Confirming only marks the side and involves no store work; the exchange waits for both
    // summaries.
    TradeBook::sideOf(*trade, self).confirmed = true;
    pushToBoth(social.presence, *trade, "10", decimal(self));
}

void summary(const CallPtr& call) {
    // This message splits on FIELD_SEPARATOR, unlike the other trade messages, which split on
    // BAR_SEPARATOR.
    FieldList fields(separators::FIELD_SEPARATOR);
    if (fields.parse(call->request.data) != 4 || !call->speaksFor(fields.bytes(1))) {
        return;
    }
    if (waitsForOffers(call, summary)) {
        return;
    }
    const int64_t self = call->session->playerId;
    Social& social = call->ctx.social;
    TradeBook::Trade* trade = openTradeWith(social, self, fields.bytes(2));
    // Both players must still be confirmed; any offer change since then would have cleared their
    // confirmations.
    if (!trade || !trade->a.confirmed || !trade->b.confirmed) {
        return;
    }
    TradeBook::Side& own = TradeBook::sideOf(*trade, self);
    const TradeBook::Side& other = TradeBook::otherOf(*trade, self);
    const ItemCatalog& items = call->ctx.game.world().items;
    // The player's copy of both offer lists must match the server's record; any mismatch cancels
    // the whole trade.
    if (!tradeTexts::summaryMatches(fields.bytes(3), items, own) ||
        !tradeTexts::summaryMatches(fields.bytes(4), items, other)) {
        spdlog::warn("trade {}: the summary of player {} differs from the offers; cancelled", trade->id, self);
        social.cancelTrade(self);
        return;
    }
    // The exchange starts on the second matching summary, whichever player sends it.
    own.summaryAgreed = true;
    if (other.summaryAgreed) {
        complete(call, *trade);
    }
}

void contents(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    const int64_t self = call->session->playerId;
    Social& social = call->ctx.social;
    const TradeBook::Trade* trade =
        fields.parse(call->request.data) == 2 && call->speaksFor(fields.bytes(1)) ? social.trades.find(self) : nullptr;
    const auto peer = idOf(fields.bytes(2));
    if (!trade || !peer || TradeBook::otherOf(*trade, self).player != *peer) {
        call->reply->send("-1");
        return;
    }
    call->ctx.store.run<std::vector<Stack>>([self](Stores& stores) { return stores.backpacks.list(self); },
                                            [call, self, peer = *peer](std::optional<std::vector<Stack>> stacks) {
                                                const Presence& presence = call->ctx.social.presence;
                                                const Presence::Person* own = presence.find(self);
                                                const Presence::Person* other = presence.find(peer);
                                                // The names are read after the store answers, so a
                                                // player who went offline meanwhile turns the answer
                                                // into -1.
                                                if (!stacks || !own || !other) {
                                                    call->reply->send("-1");
                                                    return;
                                                }
                                                // The answer is own name, separator, peer name,
                                                // separator, then the stack choice.
                                                ByteSet text = own->name;
                                                text += separators::FIELD_SEPARATOR;
                                                text += other->name;
                                                text += separators::FIELD_SEPARATOR;
                                                const ByteSet choice =
                                                    tradeTexts::stackChoice(call->ctx.game.world().items, *stacks);
                                                // An empty choice still makes a third field.
                                                text += choice.empty() ? ByteSet(separators::FIELD_SEPARATOR) : choice;
                                                call->reply->send(text);
                                            });
}

void stackQuantity(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    // Works with or without an open trade; with none, the whole stack quantity is answered.
    const auto stackId = fields.parse(call->request.data) == 2 ? idOf(fields.bytes(2)) : std::nullopt;
    if (!stackId || !call->speaksFor(fields.bytes(1))) {
        call->reply->send("-1");
        return;
    }
    const int64_t self = call->session->playerId;
    call->ctx.store.run<std::optional<Stack>>(
        [self, stack = *stackId](Stores& stores) { return stores.backpacks.stack(self, stack); },
        [call, self](std::optional<std::optional<Stack>> found) {
            if (!found || !*found) {
                call->reply->send("-1");
                return;
            }
            const Stack& stack = **found;
            int64_t left = stack.quantity;
            // What the player already offers of the stack is subtracted, and the result is clamped
            // at zero: a stack now holding 3 with 5 offered answers 0.
            if (TradeBook::Trade* trade = call->ctx.social.trades.find(self)) {
                left -= TradeBook::offered(TradeBook::sideOf(*trade, self), stack.id);
            }
            call->reply->send(decimal(stack.id) + "|" + decimal(std::max<int64_t>(left, 0)));
        });
}

} // namespace qp::server::tradeRequests
