/*
 * Wraps one blocking socket. sendBody frames a sealed body with the next message number. Reads
 * feed raw bytes to a frame assembler whose complete bodies are unsealed, parsed and queued for
 * receive. A socket error, a disconnect frame or a fatal framing event closes the socket, which is
 * how callers learn through isOpen that the line ended.
 */
#include "bot/BotConnection.h"

namespace qp::bot {

BotConnection::~BotConnection() {
    close();
}

bool BotConnection::connect(const std::string& host, uint16_t port, std::string& error) {
    // Closing first lets the same object connect again after a drop.
    close();
    const auto address = Socket::resolveIpv4(host);
    if (!address) {
        error = "cannot resolve " + host;
        return false;
    }
    if (!m_socket.connectTo(*address, port)) {
        error = "cannot connect to " + host + ":" + std::to_string(port);
        return false;
    }
    // Cleared only after a successful connect, so partial frames and queued messages from an old
    // line never mix with the new one; message numbers are not reset and keep counting.
    m_assembler.reset();
    m_ready.clear();
    return true;
}

void BotConnection::close() {
    m_socket.close();
}

bool BotConnection::sendBody(ByteView body) {
    return sendRaw(framing::frameBody(m_numbers.next(), body));
}

bool BotConnection::sendRaw(ByteView bytes) {
    // The socket stays blocking, so "would block" only means an interrupted call: try again.
    std::size_t done = 0;
    // A partial write advances done and the loop sends the rest.
    while (m_socket.isOpen() && done < bytes.size()) {
        const auto result = m_socket.send(bytes.data() + done, bytes.size() - done);
        if (result.status == Socket::Io::Done) {
            done += result.bytes;
        } else if (result.status != Socket::Io::WouldBlock) {
            close();
            return false;
        }
    }
    return m_socket.isOpen();
}

bool BotConnection::readOnce(int timeoutMillis) {
    const Socket::Wait wait = m_socket.waitReadable(timeoutMillis);
    if (wait == Socket::Wait::Timeout) {
        return false;
    }
    char buffer[16384];
    const auto result =
        wait == Socket::Wait::Ready ? m_socket.receive(buffer, sizeof buffer) : Socket::IoResult{Socket::Io::Error, 0};
    if (result.status == Socket::Io::WouldBlock) {
        return false;
    }
    if (result.status != Socket::Io::Done) {
        close();
        return false;
    }
    // One read can hold several frames or part of one; the assembler keeps the rest for the next
    // read, and bodies that do not parse are dropped.
    for (auto& event : m_assembler.feed(ByteView(buffer, result.bytes))) {
        if (event.type == framing::AssemblerEvent::Type::Message) {
            if (auto message = envelope::parseReply(envelope::unseal(event.body))) {
                m_ready.push_back(std::move(*message));
            }
        } else if (event.type == framing::AssemblerEvent::Type::Disconnect ||
                   event.type == framing::AssemblerEvent::Type::Fatal) {
            close();
        }
    }
    return true;
}

void BotConnection::poll() {
    // Reads with a zero timeout until nothing more is waiting or the socket closes.
    while (m_socket.isOpen() && readOnce(0)) {
    }
}

std::optional<envelope::Message> BotConnection::receive(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Queued messages are handed out before any read, and still after the socket has closed.
    while (m_ready.empty() && m_socket.isOpen()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        readOnce(static_cast<int>(left.count()));
    }
    if (m_ready.empty()) {
        return std::nullopt;
    }
    auto message = std::move(m_ready.front());
    m_ready.pop_front();
    return message;
}

} // namespace qp::bot
