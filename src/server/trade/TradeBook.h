#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qp::server {

// Face-to-face trades in memory, on the server's thread: the invitations that wait for an
// answer and the open trades, each with both sides' offers and confirmations. What a side
// offers is only ever what the server itself checked; nothing of it is stored until the
// exchange. A player is in at most one trade.
class TradeBook {
public:
    using Clock = std::chrono::steady_clock;

    // A stack put into the trade: its id, its item kind and how many of it.
    struct Offer {
        int64_t stack = 0;
        int64_t item = 0;
        int64_t quantity = 0;
    };
    struct Side {
        int64_t player = 0;
        std::vector<Offer> offers; // in the order they were first put in
        bool confirmed = false;
        bool summaryAgreed = false; // its client's summary matched the offers
        // Offers being checked against the backpack, and the side's later messages, which wait
        // for them so that each player's messages take effect in the order they came.
        int pendingOffers = 0;
        std::vector<std::function<void()>> waiting;
        bool replaying = false; // a waiting message is being taken
    };
    struct Trade {
        int64_t id = 0;
        Side a;                  // the inviter
        Side b;                  // the invited player
        bool completing = false; // the exchange is in the store: nothing may change any more
    };

    explicit TradeBook(std::chrono::seconds inviteFor) : m_inviteFor(inviteFor) {}

    // Records `inviter`'s invitation of `invitee` (replacing an earlier one of the pair).
    void invite(int64_t inviter, int64_t invitee, Clock::time_point now = Clock::now());
    // Whether `inviter`'s invitation of `invitee` still waits for its answer.
    bool invited(int64_t inviter, int64_t invitee, Clock::time_point now = Clock::now()) const;
    // Takes the invitation; false when there is none (never made, answered or expired).
    bool takeInvitation(int64_t inviter, int64_t invitee, Clock::time_point now = Clock::now());

    // Forgets every invitation the player made or got (it left the world).
    void forgetInvitationsOf(int64_t player);

    // Opens a trade between two players not trading; null when either is.
    Trade* open(int64_t inviter, int64_t invitee);
    Trade* find(int64_t player);
    // The trade with this id, if it is still open (an answer from the store may come late).
    Trade* byId(int64_t id);
    bool trading(int64_t player) const { return m_byPlayer.count(player) != 0; }
    // Ends the trade; the two players, or nothing when there was none.
    std::optional<std::pair<int64_t, int64_t>> close(int64_t tradeId);

    static Side& sideOf(Trade& trade, int64_t player) { return trade.a.player == player ? trade.a : trade.b; }
    static Side& otherOf(Trade& trade, int64_t player) { return trade.a.player == player ? trade.b : trade.a; }
    static const Side& otherOf(const Trade& trade, int64_t player) {
        return trade.a.player == player ? trade.b : trade.a;
    }
    // How many of `stack` the side offers (0 when none).
    static int64_t offered(const Side& side, int64_t stack);
    // Adds to the side's offer of the stack (a new offer goes last); the offer as it is now.
    static const Offer& add(Side& side, int64_t stack, int64_t item, int64_t quantity);
    // Takes the stack's offer back; false when the side did not offer it.
    static bool withdraw(Side& side, int64_t stack);
    // A change of the offers: neither side's confirmation nor summary holds any more. Whether
    // anything was confirmed.
    static bool clearConfirmations(Trade& trade);

    void forgetExpired(Clock::time_point now = Clock::now());

private:
    std::chrono::seconds m_inviteFor;
    std::map<std::pair<int64_t, int64_t>, Clock::time_point> m_invitations; // inviter, invitee -> until
    std::unordered_map<int64_t, std::shared_ptr<Trade>> m_byPlayer;
    std::unordered_map<int64_t, std::shared_ptr<Trade>> m_byId;
    int64_t m_lastId = 0;
};

} // namespace qp::server
