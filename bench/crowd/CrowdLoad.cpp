#include "CrowdLoad.h"

#include "server/network/SocketBatch.h"

#include "net/FrameAssembler.h"
#include "net/Framing.h"
#include "net/PayloadCipher.h"
#include "protocol/Envelope.h"
#include "protocol/Separators.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <queue>
#include <random>
#include <string_view>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <unordered_map>

namespace qp::bench {
namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

constexpr int64_t SECOND = 1000000000;

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

enum class Kind : uint8_t { Connect, Enter, KeepAlive, Move, Chat, Backpack };

struct Waiting {
    Kind kind;
    int64_t sentNs;
    int target; // a move's place
};

struct Conn {
    int fd = -1;
    enum class State { Idle, Connecting, Entering, In, Closed } state = State::Idle;
    int64_t counter = 0;
    int place = 0;
    framing::MessageNumbers numbers;
    ByteSet partial;                   // received bytes of a frame not yet complete
    framing::FrameAssembler collector; // messages of several frames (rare) go through it
    std::deque<Waiting> waiting;
    ByteSet out;        // bytes the socket did not take yet
    int64_t lastRead = 0; // when a read last brought something
};

struct Event {
    int64_t at;
    int player;
    Kind kind;
    bool operator>(const Event& other) const { return at > other.at; }
};

// What a received message is. The server seals a push once and sends the same bytes to every
// player at the place, so each distinct body is opened once.
struct Decoded {
    bool reply = false; // DF0001; otherwise a push
    ByteSet code;
    ByteSet data;
    int64_t chatLine = -1; // the number our chat lines end with ("t123")
};

// Hashes the length and three slices of a body (its start, middle and end) instead of all of it:
// distinct bodies of one length that agree there only share a bucket, and the lookup compares
// whole bodies anyway. Hashing every byte of every received body took a tenth of this thread.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        constexpr std::size_t SLICE = 16;
        if (text.size() <= 3 * SLICE) {
            return std::hash<std::string_view>{}(text);
        }
        char key[3 * SLICE + sizeof(std::size_t)];
        const std::size_t size = text.size();
        std::memcpy(key, text.data(), SLICE);
        std::memcpy(key + SLICE, text.data() + size / 2, SLICE);
        std::memcpy(key + 2 * SLICE, text.data() + size - SLICE, SLICE);
        std::memcpy(key + 3 * SLICE, &size, sizeof size);
        return std::hash<std::string_view>{}(std::string_view(key, sizeof key));
    }
};

class Driver {
public:
    Driver(const CrowdLoad::Options& options)
        : m_options(options), m_conns(options.players.size()), m_population(options.map->places.size()),
          m_reads(options.batchedReads, READS_PER_RUN) {
        for (std::size_t i = 0; i < m_conns.size(); ++i) {
            m_conns[i].place = options.players[i].place;
            ++m_population[static_cast<std::size_t>(m_conns[i].place)];
        }
        m_result.players = m_conns.size();
    }

    CrowdLoad::Result run();

private:
    // How long a player stays at `place` before its next move: 15-45 s times the map's mean
    // number of ways over the number of ways out of the place. A walk that always moves visits
    // places in proportion to their ways; staying inversely as long spreads the crowd evenly
    // over the places and keeps a move every 30 s on average. (Staying alike everywhere put six
    // times as many at a hub as at a dead end: a line reached 800 players instead of 667 at
    // 10,000.)
    int64_t stay(int place) {
        const std::size_t ways = m_options.map->next[static_cast<std::size_t>(place)].size();
        const double factor = ways == 0 ? 1.0 : m_options.map->meanWays() / static_cast<double>(ways);
        return static_cast<int64_t>(static_cast<double>(uniform(15, 45)) * factor);
    }

    int64_t uniform(double lowSeconds, double highSeconds) {
        std::uniform_real_distribution<double> d(lowSeconds, highSeconds);
        return static_cast<int64_t>(d(m_random) * SECOND);
    }
    void schedule(int64_t at, int player, Kind kind) { m_events.push({at, player, kind}); }
    void fire(const Event& event);
    void connect(int player);
    void onWritable(int player);
    void onReadable(int player);
    // What one read brought `player`: its complete frames are handled, the rest is kept.
    void take(int player, ByteView received);
    void readAll(); // m_readable
    bool received(int player, const char* data, ssize_t n);
    bool takeFrames(int player, ByteView bytes, std::size_t& used);
    void onMessage(int player, ByteView body);
    const Decoded& decode(ByteView body);
    void request(int player, ByteView code, const ByteSet& data, Kind kind, int target = -1);
    void write(int player, const ByteSet& bytes);
    void close(int player);
    void entered(int player);
    bool inWindow(int64_t ns) const { return m_windowStart > 0 && ns >= m_windowStart && ns < m_windowEnd; }

    const CrowdLoad::Options& m_options;
    std::vector<Conn> m_conns;
    std::priority_queue<Event, std::vector<Event>, std::greater<Event>> m_events;
    std::unordered_map<std::string, Decoded, StringHash, std::equal_to<>> m_decoded;
    std::vector<int64_t> m_chatSent; // line number -> when it was sent
    std::vector<int> m_chatSpeaker;  // line number -> who said it
    std::vector<int> m_population;   // place -> players there
    int64_t m_readAt = 0;            // when the read being taken apart came
    std::mt19937_64 m_random{20261213};
    int m_epoll = -1;
    // Reads of the sockets one epoll_wait found readable, in one system call (Options::batchedReads).
    static constexpr std::size_t READS_PER_RUN = 256;
    static constexpr std::size_t READ_SLOT_BYTES = 16 * 1024;
    qp::server::SocketBatch m_reads;
    std::vector<int> m_readable;
    std::vector<char> m_readSlots = std::vector<char>(READS_PER_RUN * READ_SLOT_BYTES);
    std::array<iovec, READS_PER_RUN> m_readBuffers{};
    std::array<msghdr, READS_PER_RUN> m_readMessages{};
    int64_t m_start = 0;
    int64_t m_windowStart = 0;
    int64_t m_windowEnd = 0;
    std::size_t m_in = 0;
    CrowdLoad::Result m_result;
};

void Driver::connect(int player) {
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int one = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(c.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(0x7F000002u + static_cast<uint32_t>(player % m_options.sourceAddresses));
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(m_options.port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(c.fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        (::connect(c.fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS)) {
        close(player);
        return;
    }
    c.state = Conn::State::Connecting;
    // Edge-triggered, both ways, for the connection's life: a socket is looked at when something
    // came or room was made, and never again just because it was ready before.
    epoll_event e{};
    e.events = EPOLLIN | EPOLLOUT | EPOLLET;
    e.data.u32 = static_cast<uint32_t>(player);
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.fd, &e);
}

void Driver::close(int player) {
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    if (c.state == Conn::State::Closed) {
        return;
    }
    if (c.fd >= 0) {
        ::close(c.fd); // leaves the epoll set with it
        c.fd = -1;
    }
    if (c.state == Conn::State::In) {
        --m_in;
    }
    c.state = Conn::State::Closed;
    ++m_result.closed;
}

void Driver::write(int player, const ByteSet& bytes) {
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    if (c.state == Conn::State::Closed) {
        return;
    }
    std::size_t done = 0;
    if (c.out.empty()) {
        const ssize_t n = ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            close(player);
            return;
        }
        done = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (done < bytes.size()) {
        c.out.append(bytes.data() + done, bytes.size() - done); // sent when the socket has room
    }
}

void Driver::request(int player, ByteView code, const ByteSet& data, Kind kind, int target) {
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    const auto& p = m_options.players[static_cast<std::size_t>(player)];
    const bool push = kind == Kind::Chat;
    const ByteSet plain = envelope::buildPlain(push ? envelope::CLASS_PUSH : envelope::CLASS_REQUEST, code, data,
                                               envelope::trailer(p.ticket, ++c.counter));
    if (!push) {
        c.waiting.push_back({kind, nowNs(), target});
    }
    // Stored, as the server seals its own: the packet is cipher text, which does not compress,
    // and deflating every request (each unique by its counter) took a fifth of this thread.
    write(player, framing::frameBody(c.numbers.next(), envelope::seal(plain, PayloadCipher::STORE_LEVEL)));
}

void Driver::onWritable(int player) {
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    if (c.state == Conn::State::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            close(player);
            return;
        }
        c.state = Conn::State::Entering;
        request(player, "04", m_options.players[static_cast<std::size_t>(player)].idText, Kind::Enter);
    }
    if (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            close(player);
            return;
        }
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
        }
    }
}

// Reads until a read comes back short: the socket was empty then, and whatever comes after
// raises a new edge.
void Driver::onReadable(int player) {
    static char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::recv(m_conns[static_cast<std::size_t>(player)].fd, buffer, sizeof buffer, MSG_DONTWAIT);
        n = n < 0 ? -errno : n;
        m_readAt = nowNs(); // when the messages of this read arrived
        if (!received(player, buffer, n) || static_cast<std::size_t>(n) < sizeof buffer) {
            return;
        }
    }
}

// The sockets of one epoll_wait, their reads in one system call; a read that fills its slot
// reads on one by one.
void Driver::readAll() {
    for (std::size_t from = 0; from < m_readable.size(); from += READS_PER_RUN) {
        const std::size_t count = std::min(READS_PER_RUN, m_readable.size() - from);
        for (std::size_t k = 0; k < count; ++k) {
            m_readBuffers[k] = {m_readSlots.data() + k * READ_SLOT_BYTES, READ_SLOT_BYTES};
            m_readMessages[k] = {};
            m_readMessages[k].msg_iov = &m_readBuffers[k];
            m_readMessages[k].msg_iovlen = 1;
            const int fd = m_conns[static_cast<std::size_t>(m_readable[from + k])].fd;
            m_reads.add(fd, &m_readMessages[k], qp::server::SocketBatch::Call::Receive);
        }
        const std::vector<ssize_t>& got = m_reads.run();
        m_readAt = nowNs(); // when the messages of these reads arrived (at the latest)
        for (std::size_t k = 0; k < count; ++k) {
            const int player = m_readable[from + k];
            if (received(player, m_readSlots.data() + k * READ_SLOT_BYTES, got[k]) &&
                static_cast<std::size_t>(got[k]) == READ_SLOT_BYTES) {
                onReadable(player);
            }
        }
    }
    m_readable.clear();
}

// `n` (bytes, 0 when the server closed, or -errno) came for `player` at m_readAt; true when it
// brought something and the player is still connected.
bool Driver::received(int player, const char* data, ssize_t n) {
    if (n == 0 || (n < 0 && n != -EAGAIN && n != -EWOULDBLOCK)) {
        close(player);
        return false;
    }
    if (n < 0) {
        return false;
    }
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    if (c.lastRead > 0 && inWindow(m_readAt)) {
        m_result.readGap.add(static_cast<double>(m_readAt - c.lastRead) / 1e6);
    }
    c.lastRead = m_readAt;
    take(player, ByteView(data, static_cast<std::size_t>(n)));
    return m_conns[static_cast<std::size_t>(player)].state != Conn::State::Closed;
}

void Driver::take(int player, ByteView received) {
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    if (inWindow(m_readAt)) {
        m_result.bytes += received.size();
    }
    // Frames are taken where they lie in the buffer; only a frame cut by the read is copied.
    std::size_t used = 0;
    if (c.partial.empty()) {
        if (takeFrames(player, received, used) && used < received.size()) {
            c.partial.assign(received.substr(used));
        }
    } else {
        c.partial.append(received.data(), received.size());
        const ByteSet bytes = std::move(c.partial);
        c.partial.clear();
        if (takeFrames(player, bytes, used) && used < bytes.size()) {
            c.partial.assign(ByteView(bytes).substr(used));
        }
    }
}

// The frames of `bytes` that are complete, as far as they go (`used`); false once the
// connection is closed. A message in one frame is read in place (its header, its tags, its body);
// one in several goes through the frame assembler.
bool Driver::takeFrames(int player, ByteView bytes, std::size_t& used) {
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    const auto u32 = [](const char* p) {
        return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
               static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
    };
    while (bytes.size() - used >= framing::FRAME_HEADER_BYTES) {
        const char* frame = bytes.data() + used;
        if (ByteView(frame, 4) != framing::FRAME_MAGIC) {
            close(player);
            return false;
        }
        const uint32_t total = u32(frame + 8);
        const uint32_t index = u32(frame + 12);
        const uint32_t piece = u32(frame + 16);
        if (bytes.size() - used < framing::FRAME_HEADER_BYTES + piece) {
            break;
        }
        const ByteView whole(frame, framing::FRAME_HEADER_BYTES + piece);
        used += whole.size();
        if (index == 0 && piece == total) {
            // "<Msg0011>" + length + "</Msg0011>" + body
            const ByteView message = whole.substr(framing::FRAME_HEADER_BYTES);
            const std::size_t close = message.find("</Msg", 9);
            if (close == ByteView::npos || message.size() < close + 10) {
                this->close(player);
                return false;
            }
            onMessage(player, message.substr(close + 10));
        } else {
            for (auto& event : c.collector.feed(whole)) {
                if (event.type == framing::AssemblerEvent::Type::Message) {
                    onMessage(player, event.body);
                }
            }
        }
        if (c.state == Conn::State::Closed) {
            return false;
        }
    }
    return true;
}

const Decoded& Driver::decode(ByteView body) {
    if (const auto it = m_decoded.find(std::string_view(body)); it != m_decoded.end()) {
        return it->second;
    }
    if (m_decoded.size() > 200000) {
        m_decoded.clear();
    }
    Decoded decoded;
    if (const auto message = envelope::parseReply(envelope::unseal(body))) {
        decoded.reply = message->cls == envelope::CLASS_REQUEST;
        decoded.code = message->code;
        decoded.data = message->data;
        if (!decoded.reply && decoded.code == "02") {
            // A chat line ends with its text: "t" and the line's number.
            const ByteView data = decoded.data;
            std::size_t digits = data.size();
            while (digits > 0 && data[digits - 1] >= '0' && data[digits - 1] <= '9') {
                --digits;
            }
            if (digits > 0 && digits < data.size() && data[digits - 1] == 't') {
                decoded.chatLine = std::stoll(std::string(data.substr(digits)));
            }
        }
    }
    return m_decoded.emplace(std::string(body), std::move(decoded)).first->second;
}

void Driver::onMessage(int player, ByteView body) {
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    const int64_t now = m_readAt;
    const bool counted = inWindow(now);
    if (counted) {
        ++m_result.messages;
    }
    const Decoded& d = decode(body);
    if (!d.reply) {
        if (d.chatLine >= 0 && static_cast<std::size_t>(d.chatLine) < m_chatSent.size() &&
            m_chatSpeaker[static_cast<std::size_t>(d.chatLine)] != player) {
            const int64_t sent = m_chatSent[static_cast<std::size_t>(d.chatLine)];
            if (inWindow(sent)) {
                m_result.chat.add(static_cast<double>(now - sent) / 1e6);
            }
        }
        return;
    }
    if (c.waiting.empty()) {
        return; // a reply to nothing we asked: ignored
    }
    const Waiting w = c.waiting.front();
    c.waiting.pop_front();
    const double ms = static_cast<double>(now - w.sentNs) / 1e6;
    const bool measured = inWindow(w.sentNs);
    switch (w.kind) {
    case Kind::Enter:
        m_result.enter.add(ms);
        if (d.data == "1") {
            entered(player);
        } else {
            close(player);
        }
        break;
    case Kind::KeepAlive:
        if (measured) {
            m_result.keepAlive.add(ms);
        }
        break;
    case Kind::Move: {
        if (measured) {
            m_result.move.add(ms);
        }
        const std::string& key = m_options.map->places[static_cast<std::size_t>(w.target)];
        if (d.data.size() > key.size() && ByteView(d.data).substr(0, key.size()) == key) {
            --m_population[static_cast<std::size_t>(c.place)];
            ++m_population[static_cast<std::size_t>(w.target)];
            c.place = w.target;
        }
        break;
    }
    case Kind::Backpack:
        if (measured) {
            m_result.backpack.add(ms);
        }
        break;
    default:
        break;
    }
}

void Driver::entered(int player) {
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    c.state = Conn::State::In;
    ++m_in;
    m_result.lastInSeconds = static_cast<double>(nowNs() - m_start) / SECOND;
    const int64_t now = nowNs();
    schedule(now + uniform(0, 5), player, Kind::KeepAlive);
    // As if it had been there a while already: the first move comes any time within a stay
    // (all at a full stay would send the hubs' players away in a wave that empties them).
    schedule(now + static_cast<int64_t>(std::uniform_real_distribution<double>(0, 1)(m_random) *
                                         static_cast<double>(stay(c.place))),
             player, Kind::Move);
    schedule(now + uniform(10, 30), player, Kind::Chat);
    // The first look any time within two minutes (the mean gap), not after a full one: else no
    // player looks during a window that ends within a minute of the last one entering.
    schedule(now + uniform(0, 120), player, Kind::Backpack);
}

void Driver::fire(const Event& event) {
    const int player = event.player;
    Conn& c = m_conns[static_cast<std::size_t>(player)];
    if (event.kind == Kind::Connect) {
        connect(player);
        return;
    }
    if (c.state != Conn::State::In) {
        return;
    }
    const auto& p = m_options.players[static_cast<std::size_t>(player)];
    const ByteView field = separators::FIELD_SEPARATOR;
    switch (event.kind) {
    case Kind::KeepAlive:
        request(player, "08", p.idText, Kind::KeepAlive);
        schedule(event.at + 5 * SECOND, player, Kind::KeepAlive);
        break;
    case Kind::Move: {
        const auto& next = m_options.map->next[static_cast<std::size_t>(c.place)];
        if (!next.empty()) {
            // Any neighbour (the stay there keeps the crowd spread evenly).
            const int step = next[std::uniform_int_distribution<std::size_t>(0, next.size() - 1)(m_random)];
            ByteSet data(m_options.map->places[static_cast<std::size_t>(step)]);
            data.append(field).append(p.idText).append(field);
            request(player, "10", data, Kind::Move, step);
            schedule(event.at + stay(step), player, Kind::Move);
        } else {
            schedule(event.at + uniform(15, 45), player, Kind::Move);
        }
        break;
    }
    case Kind::Chat: {
        const auto line = static_cast<int64_t>(m_chatSent.size());
        m_chatSent.push_back(nowNs());
        m_chatSpeaker.push_back(player);
        if (inWindow(m_chatSent.back())) {
            ++m_result.chatLines;
        }
        ByteSet data(p.idText);
        data.append(field).append("t" + std::to_string(line)).append(field);
        data.append(m_options.map->places[static_cast<std::size_t>(c.place)]).append(field).append("1").append(field);
        request(player, "02", data, Kind::Chat);
        schedule(event.at + uniform(10, 30), player, Kind::Chat);
        break;
    }
    case Kind::Backpack:
        request(player, "15", p.idText, Kind::Backpack);
        schedule(event.at + uniform(60, 180), player, Kind::Backpack);
        break;
    default:
        break;
    }
}

CrowdLoad::Result Driver::run() {
    m_epoll = ::epoll_create1(0);
    m_start = nowNs();
    const std::size_t count = m_conns.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto offset = static_cast<int64_t>(m_options.rampSeconds * SECOND * static_cast<double>(i) /
                                                 static_cast<double>(std::max<std::size_t>(count, 1)));
        schedule(m_start + offset, static_cast<int>(i), Kind::Connect);
    }
    const int64_t enterLimit = m_start + static_cast<int64_t>(m_options.enterLimitSeconds * SECOND);
    bool allIn = false;
    int64_t end = 0;
    double cpuAtStart = 0;
    std::vector<epoll_event> events(1024);
    for (;;) {
        const int64_t now = nowNs();
        if (!allIn && (m_in + m_result.closed >= count || now >= enterLimit)) {
            allIn = true;
            m_result.in = m_in;
            m_windowStart = now + static_cast<int64_t>(m_options.warmUpSeconds * SECOND);
            m_windowEnd = m_windowStart + static_cast<int64_t>(m_options.measureSeconds * SECOND);
            end = m_windowEnd + static_cast<int64_t>(m_options.drainSeconds * SECOND);
        }
        if (allIn && cpuAtStart == 0 && now >= m_windowStart) {
            cpuAtStart = cpuSeconds();
            if (m_options.windowStarts) {
                m_options.windowStarts();
            }
        }
        if (allIn && now >= m_windowEnd && m_result.ownCpuSeconds == 0) {
            m_result.ownCpuSeconds = cpuSeconds() - cpuAtStart;
            m_result.windowSeconds = static_cast<double>(now - m_windowStart) / SECOND;
            if (m_options.windowEnds) {
                m_options.windowEnds();
            }
        }
        if (allIn && now >= end) {
            break;
        }
        while (!m_events.empty() && m_events.top().at <= now) {
            const Event event = m_events.top();
            m_events.pop();
            if (inWindow(now)) {
                m_result.ownLag.add(static_cast<double>(now - event.at) / 1e6);
            }
            fire(event);
        }
        int64_t wait = 10 * 1000000; // at most 10 ms, so the phases above are looked at
        if (!m_events.empty()) {
            wait = std::min(wait, m_events.top().at - nowNs());
        }
        const int timeout = wait <= 0 ? 0 : static_cast<int>((wait + 999999) / 1000000);
        const int ready = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), timeout);
        for (int i = 0; i < ready; ++i) {
            const int player = static_cast<int>(events[static_cast<std::size_t>(i)].data.u32);
            const uint32_t what = events[static_cast<std::size_t>(i)].events;
            if (m_conns[static_cast<std::size_t>(player)].state == Conn::State::Closed) {
                continue;
            }
            if (what & (EPOLLOUT | EPOLLERR | EPOLLHUP)) {
                onWritable(player);
            }
            if ((what & (EPOLLIN | EPOLLERR | EPOLLHUP)) &&
                m_conns[static_cast<std::size_t>(player)].state != Conn::State::Closed) {
                if (m_options.batchedReads) {
                    m_readable.push_back(player);
                } else {
                    onReadable(player);
                }
            }
        }
        readAll();
    }
    if (!allIn) {
        m_result.in = m_in;
    }
    if (!m_population.empty()) {
        const auto [fewest, most] = std::minmax_element(m_population.begin(), m_population.end());
        m_result.fewestAtAPlace = *fewest;
        m_result.mostAtAPlace = *most;
    }
    for (std::size_t i = 0; i < count; ++i) {
        m_result.unanswered += m_conns[i].waiting.size();
        if (m_conns[i].fd >= 0) {
            ::close(m_conns[i].fd);
        }
    }
    ::close(m_epoll);
    return std::move(m_result);
}

} // namespace

CrowdLoad::Result CrowdLoad::run(const Options& options) {
    Driver driver(options);
    return driver.run();
}

} // namespace qp::bench
