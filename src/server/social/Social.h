#pragma once

#include "server/social/ChatLimiter.h"
#include "server/social/Presence.h"
#include "server/social/ProbeBook.h"
#include "server/social/Travel.h"

#include <chrono>

namespace qp::server {

// The players' shared, in-memory state: who is where, chat budgets, probes and flights. Used on
// the server's thread; nothing of it is stored.
struct Social {
    // Chat: a speaker may say 3 lines at once and one more each second after.
    static constexpr int CHAT_BURST = 3;
    static constexpr std::chrono::milliseconds CHAT_REFILL{1000};
    // A probe waits this long for the target's answer; a granted one reads the record this long.
    static constexpr std::chrono::seconds PROBE_ASK{120};
    static constexpr std::chrono::seconds PROBE_GRANT{300};

    Social(std::chrono::milliseconds presenceWindow, int sealLevel)
        : presence(presenceWindow, sealLevel), chat(CHAT_BURST, CHAT_REFILL), probes(PROBE_ASK, PROBE_GRANT) {}

    Presence presence;
    ChatLimiter chat;
    ProbeBook probes;
    Travel travel;
};

} // namespace qp::server
