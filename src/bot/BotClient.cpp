/*
 * Speaks the bot's side of the game protocol over a BotConnection. Each send seals a message with
 * the ticket and a counter that only goes up, then awaitReply reads until a message of the wanted
 * class and code arrives. Messages that are not the reply are parked in a bounded queue for
 * awaitPush and takeOthers. Every incoming message passes noteOrder first, so a server order to
 * leave is recorded whatever the caller waits for. request, sendMessage and awaitPush call recover
 * first, which, when reconnecting is on, drains what has arrived and rebuilds a dropped line.
 */
#include "bot/BotClient.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"

#include <iterator>
#include <thread>
#include <utility>

namespace qp::bot {

// The host is kept so that reconnect and recover reach the same server again; ticket, counter and
// player id are left as they are.
bool BotClient::connect(const std::string& host, uint16_t port, std::string& error) {
    m_host = host;
    m_port = port;
    return m_connection.connect(host, port, error);
}

bool BotClient::reconnect(uint16_t port, std::string& error) {
    m_port = port;
    return m_connection.connect(m_host, port, error);
}

// Storing a backoff turns reconnecting on for recover and gone; without one a dropped line stays
// dropped.
void BotClient::reconnectOnDrop(Backoff backoff, std::function<void(const std::string&)> notice) {
    m_backoff = std::move(backoff);
    m_notice = std::move(notice);
}

bool BotClient::gone() const {
    // A closed line alone means gone only when there is no backoff or no ticket yet, because
    // recover needs a ticket to try; with a backoff set, a ticket held and the line closed, this
    // is false and recover keeps trying.
    return m_order != 0 || m_sessionLost || (!m_connection.isOpen() && (!m_backoff || m_ticket.empty()));
}

void BotClient::tell(const std::string& text) const {
    if (m_notice) {
        m_notice(text);
    }
}

bool BotClient::recover() {
    if (m_backoff) {
        // A line the server closed shows here, before a send into it; what came before the end
        // (an order to leave) is taken first.
        m_connection.poll();
        // A zero limit hands out only messages poll has already read, so this never blocks; each
        // is checked for an order, then kept for awaitPush.
        while (auto message = m_connection.receive(std::chrono::milliseconds(0))) {
            noteOrder(*message);
            keepOther(std::move(*message));
        }
    }
    if (m_connection.isOpen()) {
        return true;
    }
    // The openSession and request made in the loop below call recover again; if their new line
    // drops, this makes them fail instead of starting a second retry loop.
    if (m_recovering || gone() || m_ticket.empty()) {
        return false;
    }
    m_recovering = true;
    bool back = false;
    // Runs until a try succeeds or gone turns true (an order seen during a poll, or the session
    // lost); each pass waits the backoff's next delay first.
    while (!back && !gone()) {
        const auto wait = m_backoff->next();
        tell("the line to the server is gone; trying again in " + std::to_string(wait.count()) + " ms");
        std::this_thread::sleep_for(wait);
        std::string error;
        if (!m_connection.connect(m_host, m_port, error)) {
            // A failed connect only leads to the next wait; its error text is dropped.
            continue;
        }
        if (m_playerId <= 0) {
            // Nobody logged in: there is nothing to resume, a new session does.
            back = !openSession().empty();
            continue;
        }
        // The keep-alive resumes the session on the new connection.
        const auto alive = request("08", playerIdText());
        // Marking the session lost makes gone true, which ends this loop and makes every later
        // recover return false.
        if (alive == ByteSet("-1")) {
            tell("the server no longer knows this session; the bot stops");
            m_sessionLost = true;
            m_connection.close();
        }
        // No reply in time leaves back false and loops again; the next connect closes the old line
        // first.
        back = alive && m_connection.isOpen() && !m_sessionLost;
    }
    m_recovering = false;
    if (back) {
        m_backoff->reset();
        tell("reconnected; the session goes on");
    }
    return back;
}

ByteSet BotClient::openSession() {
    // Without a backoff, recover only reports the line, so a closed line ends here with an empty
    // result.
    if (!recover() && !m_connection.isOpen()) {
        return {};
    }
    // Control messages carry no trailer, since there is no ticket yet to put in it.
    const ByteSet plain = envelope::buildPlain(envelope::CLASS_CONTROL, "00", "&", std::nullopt);
    if (!m_connection.sendBody(envelope::seal(plain))) {
        return {};
    }
    auto ticket = awaitReply(envelope::CLASS_CONTROL, "00");
    // No reply in time, or a value of zero or less, is a failure and leaves any earlier ticket in
    // place.
    if (!ticket || toInt64(*ticket) <= 0) {
        return {};
    }
    m_ticket = *ticket;
    return m_ticket;
}

std::optional<ByteSet> BotClient::request(ByteView code, ByteView data) {
    if (!recover()) {
        return std::nullopt;
    }
    const ByteSet plain =
        envelope::buildPlain(envelope::CLASS_REQUEST, code, data, envelope::trailer(m_ticket, ++m_counter));
    // Kept so lastPacket and resend can send it again byte for byte, counter included.
    m_lastPacket = envelope::seal(plain);
    if (!m_connection.sendBody(m_lastPacket)) {
        return std::nullopt;
    }
    auto reply = awaitReply(envelope::CLASS_REQUEST, code);
    // Like the client, a positive login reply becomes the id later requests carry.
    if (reply && code == "02" && toInt64(*reply) > 0) {
        m_playerId = toInt64(*reply);
    }
    return reply;
}

bool BotClient::sendMessage(ByteView code, ByteView data) {
    if (!recover()) {
        return false;
    }
    const ByteSet plain =
        envelope::buildPlain(envelope::CLASS_PUSH, code, data, envelope::trailer(m_ticket, ++m_counter));
    m_lastPacket = envelope::seal(plain);
    return m_connection.sendBody(m_lastPacket);
}

std::optional<ByteSet> BotClient::awaitPush(ByteView code, std::chrono::milliseconds limit) {
    // First, so that what came before a dropped line is among the kept messages.
    const bool online = recover();
    // Kept messages are searched oldest first; a match is taken out and its bytes are subtracted
    // so the byte bound in keepOther stays true.
    for (auto it = m_others.begin(); it != m_others.end(); ++it) {
        if (it->cls == envelope::CLASS_PUSH && it->code == code) {
            ByteSet data = std::move(it->data);
            m_otherBytes -= data.size();
            m_others.erase(it);
            return data;
        }
    }
    // Offline, only kept messages can answer.
    if (!online) {
        return std::nullopt;
    }
    // awaitReply reads m_limit, so the push limit stands in for this wait and the reply limit is
    // restored afterwards.
    const auto saved = m_limit;
    m_limit = limit;
    auto data = awaitReply(envelope::CLASS_PUSH, code);
    m_limit = saved;
    return data;
}

// Skips recover and leaves the counter alone, so the packet goes out exactly as captured.
std::optional<ByteSet> BotClient::resend(ByteView packet, ByteView code) {
    if (!m_connection.sendBody(packet)) {
        return std::nullopt;
    }
    return awaitReply(envelope::CLASS_REQUEST, code);
}

std::optional<ByteSet> BotClient::awaitReply(ByteView cls, ByteView code) {
    // The deadline is fixed once, so unrelated messages do not stretch the wait: with a 30 s
    // limit, 10 s spent on pushes leaves 20 s for the reply.
    const auto deadline = std::chrono::steady_clock::now() + m_limit;
    while (m_connection.isOpen()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        auto message = m_connection.receive(left);
        if (!message) {
            // An empty receive while still open loops to recompute the time left; a closed line
            // ends the loop with nothing.
            continue;
        }
        noteOrder(*message);
        if (message->cls == cls && message->code == code) {
            return std::move(message->data);
        }
        keepOther(std::move(*message));
    }
    return std::nullopt;
}

void BotClient::noteOrder(const envelope::Message& message) {
    if (message.cls == envelope::CLASS_CONTROL && message.code == "00" &&
        (message.data == "-1" || message.data == "-2" || message.data == "-3")) {
        // An order to leave: the bot ends, and does not come back.
        m_order = toInt64(message.data);
    }
}

// Oldest messages are dropped first; the size check above one lets a single message larger than
// MAX_KEPT_OTHER_BYTES stay until the next one arrives and pushes it out.
void BotClient::keepOther(envelope::Message message) {
    m_otherBytes += message.data.size();
    m_others.push_back(std::move(message));
    while (m_others.size() > MAX_KEPT_OTHERS || (m_otherBytes > MAX_KEPT_OTHER_BYTES && m_others.size() > 1)) {
        m_otherBytes -= m_others.front().data.size();
        m_others.pop_front();
        ++m_droppedOthers;
    }
}

std::optional<int64_t> BotClient::registerAccount(ByteView name, ByteView password, ByteView email) {
    FieldList fields(separators::IMAGE_FIELD_SEPARATOR);
    fields.add(name);
    fields.add(password);
    fields.add(email);
    const auto reply = request("01", fields.build());
    return reply ? std::optional<int64_t>(toInt64(*reply)) : std::nullopt;
}

std::optional<int64_t> BotClient::logIn(ByteView name, ByteView password) {
    FieldList fields(separators::IMAGE_FIELD_SEPARATOR);
    fields.add(name);
    fields.add(password);
    const auto reply = request("02", fields.build());
    return reply ? std::optional<int64_t>(toInt64(*reply)) : std::nullopt;
}

// Empty until a login has stored a positive id.
ByteSet BotClient::playerIdText() const {
    return m_playerId > 0 ? decimal(m_playerId) : ByteSet();
}

// Hands over all kept messages oldest first and clears both the byte total and the drop count.
std::vector<envelope::Message> BotClient::takeOthers() {
    std::vector<envelope::Message> taken(std::make_move_iterator(m_others.begin()),
                                         std::make_move_iterator(m_others.end()));
    m_others.clear();
    m_otherBytes = 0;
    m_droppedOthers = 0;
    return taken;
}

} // namespace qp::bot
