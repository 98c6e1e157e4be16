/*
 * Folds the DF0002 trade pushes into one TradeTracker's state, and from that state builds the
 * summary sent once both sides confirm. "04" records an invitation and "06" opens a trade,
 * resetting everything but the own id. "07" records how the trade ended, "08" and "09" add,
 * replace or remove offered rows, and "10" marks a confirmation. take returns true for every code
 * from "03" to "10", including "03" and "05", which change nothing.
 */
#include "bot/TradeTracker.h"

#include "protocol/Separators.h"
#include "text/Split.h"

#include <algorithm>

namespace qp::bot {
namespace {

// A thin wrapper, so each branch below can split on whichever separator its push uses.
std::vector<ByteSet> split(ByteView data, ByteView separator) {
    return splitBytes(data, separator);
}

} // namespace

bool TradeTracker::take(ByteView code, ByteView data) {
    if (code == "04") {
        const auto parts = split(data, separators::FIELD_SEPARATOR);
        // An invitation is recorded only when it has exactly two fields; the second is the
        // inviter's id. Either way, the push counts as a trade push.
        if (parts.size() == 2) {
            m_inviter = parts[1];
        }
        return true;
    }
    if (code == "06") {
        const auto keys = split(data, separators::BAR_SEPARATOR);
        // A pairing is ignored unless it has two non-empty keys and one of them is this player's
        // own id. A trade between two other players leaves the state untouched.
        if (keys.size() != 2 || keys[0].empty() || keys[1].empty() || (keys[0] != m_self && keys[1] != m_self)) {
            return true;
        }
        *this = TradeTracker(m_self);
        m_keyA = keys[0];
        m_keyB = keys[1];
        m_peer = keys[0] == m_self ? keys[1] : keys[0];
        return true;
    }
    if (code == "07") {
        m_ended = ByteSet(data);
        // Only "-1" and "-2" close the trade by clearing the peer. Any other value is stored in
        // ended() while open() stays true.
        if (data == "-1" || data == "-2") {
            m_peer.clear();
        }
        return true;
    }
    if (code == "08" || code == "09") {
        const bool added = code == "08";
        const auto parts = split(data, added ? separators::FIELD_SEPARATOR : separators::BAR_SEPARATOR);
        if (parts.size() != 2) {
            return true;
        }
        // parts[1] is the owner of the change. A change by an owner that is neither self nor peer
        // is dropped before it can clear any confirmation.
        auto& rows = parts[1] == m_self ? m_own : m_other;
        if (parts[1] != m_self && parts[1] != m_peer) {
            return true;
        }
        // The server takes a change only from a side that has not confirmed, and clears both
        // confirmations with it.
        m_selfConfirmed = m_peerConfirmed = m_summaryTaken = false;
        // The change is counted and the confirmations are cleared even when a malformed "08" row
        // is dropped below.
        ++m_changes;
        if (!added) {
            std::erase_if(rows, [&](const Row& row) { return row[0] == parts[0]; });
            return true;
        }
        const auto fields = split(parts[0], separators::YUAN_SEPARATOR);
        if (fields.size() != 5) {
            return true;
        }
        Row row{fields[0], fields[1], fields[2], fields[3], fields[4]};
        // A row whose stack id is already shown is replaced in place, so rows keep the order in
        // which they were first shown.
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r[0] == row[0]; });
        if (at == rows.end()) {
            rows.push_back(std::move(row));
        } else {
            *at = std::move(row);
        }
        return true;
    }
    if (code == "10") {
        if (data == m_self) {
            m_selfConfirmed = true;
        } else if (data == m_peer) {
            m_peerConfirmed = true;
        }
        return true;
    }
    return code == "05" || code == "03";
}

// For example, with self "7", peer "9", one own row a..e and no rows from the peer, the result is
// 7 F 9 F a Y b Y c Y d Y e Y S F (empty) F. Here F, Y and S stand for the field, yuan and star
// separators, and an empty side leaves an empty field.
ByteSet TradeTracker::takeSummary() {
    const auto side = [](const std::vector<Row>& rows) {
        ByteSet text;
        for (const Row& row : rows) {
            for (const ByteSet& field : row) {
                text += field;
                text += separators::YUAN_SEPARATOR;
            }
            text += separators::STAR_SEPARATOR;
        }
        return text;
    };
    // summaryDue() stays false after this until a new change clears the confirmations and both
    // sides confirm again.
    m_summaryTaken = true;
    ByteSet summary = m_self;
    for (const ByteSet& part : {m_peer, side(m_own), side(m_other)}) {
        summary += separators::FIELD_SEPARATOR;
        summary += part;
    }
    summary += separators::FIELD_SEPARATOR;
    return summary;
}

} // namespace qp::bot
