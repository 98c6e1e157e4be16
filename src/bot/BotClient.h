#pragma once

#include "bot/BotConnection.h"
#include "net/Backoff.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qp::bot {

// The game protocol as the client speaks it, over a BotConnection: the opening DF0003 "00"
// that yields a ticket, DF0001 requests with the "ticket|counter" trailer, and waiting for the
// reply of the same code. Ticket, counter and player id survive a reconnect, as in the client.
//
// With reconnectOnDrop() a line that dropped is connected again before the next message (a
// request, a DF0002 message or waiting for a push): a wait from `backoff` before each try (never
// a tight loop), then the keep-alive "08", which resumes the session (and puts the character
// back in the world). A server order to leave (DF0003 "00" -1, -2 or -3) ends the bot: no
// reconnect after it.
class BotClient {
public:
    explicit BotClient(std::chrono::milliseconds replyLimit = std::chrono::seconds(30)) : m_limit(replyLimit) {}

    bool connect(const std::string& host, uint16_t port, std::string& error);
    // Connects again (to the same or another port), keeping ticket, counter and player id.
    bool reconnect(uint16_t port, std::string& error);
    void disconnect() { m_connection.close(); }

    // Connects again by itself after a dropped line; `notice` hears what it does (one line each).
    void reconnectOnDrop(Backoff backoff, std::function<void(const std::string&)> notice = {});
    // The bot is done with the server: the line is gone and will not come back (reconnecting is
    // off, the server ordered it to leave, or it no longer knows the session).
    bool gone() const;
    // The server's order to leave (DF0003 "00" -1, -2 or -3), or 0 when none came.
    int64_t order() const { return m_order; }

    // Sends DF0003 "00" "&" and waits for the ticket; empty on failure.
    ByteSet openSession();

    // Sends DF0001 `code` with `data` and returns the reply's data; nothing when no reply of
    // that code came in time.
    std::optional<ByteSet> request(ByteView code, ByteView data);
    // Sends a DF0002 message (chat, probes) with the trailer as a request has; no reply is
    // awaited. False when the write fails.
    bool sendMessage(ByteView code, ByteView data);
    // The next DF0002 push of `code` (kept ones first, oldest first); nothing when none comes
    // within `limit`. Other messages are kept.
    std::optional<ByteSet> awaitPush(ByteView code, std::chrono::milliseconds limit);

    // The sealed packet of the last request sent, and sending such a packet again as it is.
    const ByteSet& lastPacket() const { return m_lastPacket; }
    std::optional<ByteSet> resend(ByteView packet, ByteView code);

    // Account steps: the reply value as a number (nothing when no reply came).
    std::optional<int64_t> registerAccount(ByteView name, ByteView password, ByteView email);
    // On success (a positive value) the player id is kept for later requests.
    std::optional<int64_t> logIn(ByteView name, ByteView password);

    const ByteSet& ticket() const { return m_ticket; }
    void setTicket(ByteView ticket) { m_ticket = ByteSet(ticket); }
    int64_t counter() const { return m_counter; }
    int64_t playerId() const { return m_playerId; }
    ByteSet playerIdText() const;

    // Messages that arrived while waiting for a reply (pushes, server orders), oldest first.
    // Only the newest are kept, at most MAX_KEPT_OTHERS of them and MAX_KEPT_OTHER_BYTES of
    // data, so a server that floods the bot cannot fill its memory; droppedOthers() counts the
    // ones let go since the last takeOthers().
    static constexpr std::size_t MAX_KEPT_OTHERS = 1024;
    static constexpr std::size_t MAX_KEPT_OTHER_BYTES = 4u * 1024u * 1024u;
    std::vector<envelope::Message> takeOthers();
    std::size_t droppedOthers() const { return m_droppedOthers; }
    BotConnection& connection() { return m_connection; }

private:
    std::optional<ByteSet> awaitReply(ByteView cls, ByteView code);
    void keepOther(envelope::Message message);
    void noteOrder(const envelope::Message& message);
    // Connects again and resumes the session when the line is gone and reconnecting is on; false
    // when the bot stays offline.
    bool recover();
    void tell(const std::string& text) const;

    BotConnection m_connection;
    std::chrono::milliseconds m_limit;
    std::string m_host;
    uint16_t m_port = 0;
    std::optional<Backoff> m_backoff; // reconnecting is on
    std::function<void(const std::string&)> m_notice;
    bool m_recovering = false;
    bool m_sessionLost = false;
    int64_t m_order = 0;
    ByteSet m_ticket;
    int64_t m_counter = 0;
    int64_t m_playerId = 0;
    ByteSet m_lastPacket;
    std::deque<envelope::Message> m_others;
    std::size_t m_otherBytes = 0;
    std::size_t m_droppedOthers = 0;
};

} // namespace qp::bot
