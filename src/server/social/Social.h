#pragma once

#include "server/social/ChatLimiter.h"
#include "server/social/Presence.h"
#include "server/social/ProbeBook.h"
#include "server/social/Travel.h"
#include "server/trade/TradeBook.h"

#include <chrono>

namespace qp::server {

// The players' shared, in-memory state: who is where, chat budgets, probes, flights and
// face-to-face trades. Used on the server's thread; nothing of it is stored.
struct Social {
    // Chat: a speaker may say 3 lines at once and one more each second after.
    static constexpr int CHAT_BURST = 3;
    static constexpr std::chrono::milliseconds CHAT_REFILL{1000};
    // A probe waits this long for the target's answer; a granted one reads the record this long.
    static constexpr std::chrono::seconds PROBE_ASK{120};
    static constexpr std::chrono::seconds PROBE_GRANT{300};
    // A trade invitation waits this long for its answer.
    static constexpr std::chrono::seconds TRADE_INVITE{120};

    // `presenceWindow`: silence that takes a character out of the world; `departureGrace`: how
    // long a character stays after its connection closed (a quick reconnect keeps it there).
    Social(std::chrono::milliseconds presenceWindow, std::chrono::milliseconds departureGrace, int sealLevel)
        : presence(presenceWindow, departureGrace, sealLevel), chat(CHAT_BURST, CHAT_REFILL),
          probes(PROBE_ASK, PROBE_GRANT), trades(TRADE_INVITE) {
        // Moving away or leaving the world ends a trade; leaving the world ends the invitations too.
        presence.onDeparture([this](int64_t id, bool leftWorld) {
            cancelTrade(id);
            if (leftWorld) {
                trades.forgetInvitationsOf(id);
            }
        });
    }
    Social(const Social&) = delete;
    Social& operator=(const Social&) = delete;

    // Ends the player's trade, if it has one that is not being completed, with push "07" -1 to
    // both sides; nothing moves.
    void cancelTrade(int64_t player) {
        const TradeBook::Trade* trade = trades.find(player);
        if (!trade || trade->completing) {
            return;
        }
        if (const auto sides = trades.close(trade->id)) {
            presence.pushTo(sides->first, "07", "-1");
            presence.pushTo(sides->second, "07", "-1");
        }
    }

    // The connection `peer` of the player closed: a trade and invitations need both players at
    // their screens, so they end now (the other side hears "07" -1); the character leaves the
    // place once the grace is over unless the session resumes on a new connection before.
    // True when a departure is now due (see Presence::nextDeparture).
    bool connectionClosed(int64_t player, const Peer& peer) {
        if (!presence.lost(player, peer)) {
            return false;
        }
        cancelTrade(player);
        trades.forgetInvitationsOf(player);
        return true;
    }

    Presence presence;
    ChatLimiter chat;
    ProbeBook probes;
    Travel travel;
    TradeBook trades;
};

} // namespace qp::server
