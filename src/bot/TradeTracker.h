#pragma once

#include "text/ByteSet.h"

#include <array>
#include <vector>

namespace qp::bot {

// The bot's view of a face-to-face trade, kept from the pushes as the client's trade form keeps
// it: the latest invitation, the trade's keys and the other player, both sides' offers in the
// order they were first shown, both confirmations and how the trade ended. Its summary is the
// one the client sends once both sides have confirmed.
class TradeTracker {
public:
    // stack id, name, quantity, type code, item id
    using Row = std::array<ByteSet, 5>;

    explicit TradeTracker(ByteSet self = {}) : m_self(std::move(self)) {}
    void setSelf(ByteView self) { m_self = ByteSet(self); }

    // Reads one DF0002 push; false when it is not one of the trade's ("04" to "10").
    bool take(ByteView code, ByteView data);

    bool open() const { return !m_peer.empty(); }
    const ByteSet& peer() const { return m_peer; }
    const ByteSet& keyA() const { return m_keyA; }
    const ByteSet& keyB() const { return m_keyB; }
    // The inviter's id of the latest invitation not yet answered; empty when none.
    const ByteSet& inviter() const { return m_inviter; }
    void forgetInvitation() { m_inviter.clear(); }
    const std::vector<Row>& own() const { return m_own; }
    const std::vector<Row>& other() const { return m_other; }
    // Both have confirmed and the summary was not taken yet.
    bool selfConfirmed() const { return m_selfConfirmed; }
    // Changes of the offers seen in this trade (each clears both confirmations).
    int changes() const { return m_changes; }
    bool summaryDue() const { return open() && m_selfConfirmed && m_peerConfirmed && !m_summaryTaken; }
    // id "|&|" peer "|&|" own rows "|&|" peer's rows "|&|"; each row its five fields each
    // followed by "|￥|", then "|*|". Taking it marks it sent.
    ByteSet takeSummary();
    // The last push "07" value (-2 completed, -1 cancelled), or empty while none came since the
    // trade opened.
    const ByteSet& ended() const { return m_ended; }

private:
    ByteSet m_self;
    ByteSet m_inviter;
    ByteSet m_keyA, m_keyB, m_peer;
    std::vector<Row> m_own, m_other;
    bool m_selfConfirmed = false;
    bool m_peerConfirmed = false;
    bool m_summaryTaken = false;
    int m_changes = 0;
    ByteSet m_ended;
};

} // namespace qp::bot
