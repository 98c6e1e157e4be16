/*
 * Keeps pending invitations keyed by (inviter, invitee) with their deadlines, and open trades
 * indexed both by player and by id. The two indexes share ownership of each trade. `close` removes
 * it from both, after which any `Trade*` handed out for it must not be used. The offer helpers
 * only edit a side's list. Changing confirmations is left to the caller, through
 * `clearConfirmations`.
 */
#include "server/trade/TradeBook.h"

#include <algorithm>

namespace qp::server {

// Inviting again pushes the deadline forward from `now`.
void TradeBook::invite(int64_t inviter, int64_t invitee, Clock::time_point now) {
    m_invitations[{inviter, invitee}] = now + m_inviteFor;
}

// The deadline itself still counts as live.
bool TradeBook::invited(int64_t inviter, int64_t invitee, Clock::time_point now) const {
    const auto it = m_invitations.find({inviter, invitee});
    return it != m_invitations.end() && now <= it->second;
}

// The invitation is erased even when it has expired, so a late answer finds nothing on a second
// try.
bool TradeBook::takeInvitation(int64_t inviter, int64_t invitee, Clock::time_point now) {
    const auto it = m_invitations.find({inviter, invitee});
    if (it == m_invitations.end()) {
        return false;
    }
    const bool live = now <= it->second;
    m_invitations.erase(it);
    return live;
}

void TradeBook::forgetInvitationsOf(int64_t player) {
    std::erase_if(m_invitations,
                  [player](const auto& entry) { return entry.first.first == player || entry.first.second == player; });
}

// Ids start at 1 and are never reused. The trade lives as long as the two maps hold it.
TradeBook::Trade* TradeBook::open(int64_t inviter, int64_t invitee) {
    if (inviter == invitee || trading(inviter) || trading(invitee)) {
        return nullptr;
    }
    auto trade = std::make_shared<Trade>();
    trade->id = ++m_lastId;
    trade->a.player = inviter;
    trade->b.player = invitee;
    m_byPlayer[inviter] = trade;
    m_byPlayer[invitee] = trade;
    m_byId[trade->id] = trade;
    return trade.get();
}

TradeBook::Trade* TradeBook::find(int64_t player) {
    const auto it = m_byPlayer.find(player);
    return it == m_byPlayer.end() ? nullptr : it->second.get();
}

TradeBook::Trade* TradeBook::byId(int64_t id) {
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second.get();
}

// The trade is copied out before it is erased so its players can still be read. It is destroyed on
// return.
std::optional<std::pair<int64_t, int64_t>> TradeBook::close(int64_t tradeId) {
    const auto it = m_byId.find(tradeId);
    if (it == m_byId.end()) {
        return std::nullopt;
    }
    const auto trade = it->second;
    m_byId.erase(it);
    m_byPlayer.erase(trade->a.player);
    m_byPlayer.erase(trade->b.player);
    return std::make_pair(trade->a.player, trade->b.player);
}

int64_t TradeBook::offered(const Side& side, int64_t stack) {
    for (const Offer& offer : side.offers) {
        if (offer.stack == stack) {
            return offer.quantity;
        }
    }
    return 0;
}

// A repeated stack adds to its quantity and keeps its place. The returned reference stays valid
// only until the side's offer list next grows.
const TradeBook::Offer& TradeBook::add(Side& side, int64_t stack, int64_t item, int64_t quantity) {
    for (Offer& offer : side.offers) {
        if (offer.stack == stack) {
            offer.quantity += quantity;
            return offer;
        }
    }
    side.offers.push_back({stack, item, quantity});
    return side.offers.back();
}

bool TradeBook::withdraw(Side& side, int64_t stack) {
    const auto it = std::find_if(side.offers.begin(), side.offers.end(),
                                 [stack](const Offer& offer) { return offer.stack == stack; });
    if (it == side.offers.end()) {
        return false;
    }
    side.offers.erase(it);
    return true;
}

// Only `confirmed` decides the return value. `summaryAgreed` is cleared too but does not count.
bool TradeBook::clearConfirmations(Trade& trade) {
    const bool any = trade.a.confirmed || trade.b.confirmed;
    for (Side* side : {&trade.a, &trade.b}) {
        side->confirmed = false;
        side->summaryAgreed = false;
    }
    return any;
}

// The strict comparison matches `invited`: an invitation is dropped only after its deadline.
void TradeBook::forgetExpired(Clock::time_point now) {
    std::erase_if(m_invitations, [now](const auto& entry) { return now > entry.second; });
}

} // namespace qp::server
