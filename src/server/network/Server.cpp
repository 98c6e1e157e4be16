#include "server/network/Server.h"

#include "net/Asio.h"
#include "protocol/Envelope.h"
#include "server/content/ContentStore.h"
#include "server/log/LogThrottle.h"
#include "server/network/Connection.h"
#include "server/network/NetLoop.h"
#include "server/requests/RequestRouter.h"
#include "server/requests/ServerContext.h"
#include "server/security/LoginThrottle.h"
#include "server/security/PasswordHasher.h"
#include "server/session/SessionRegistry.h"
#include "server/social/Social.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <vector>

namespace qp::server {
namespace {

LogThrottle g_acceptLog;
LogThrottle g_refusedLog;

} // namespace

// What exists only while the server is started, in the order it is built.
struct Server::Services {
    PasswordHasher hasher;
    LoginThrottle throttle;
    HashBudget hashBudget;
    StoreQueue store;
    SessionRegistry sessions;
    Social social;
    ServerContext context;
    RequestRouter router;

    Services(Server& server, unsigned threads)
        : hasher(server.m_io.get_executor(), threads), throttle(server.m_config.throttle),
          hashBudget(server.m_config.hashLimits), store(*server.m_stores, server.m_io.get_executor()),
          sessions(store, server.m_config.keepAliveInterval, server.m_config.sessionMaxIdle),
          social(2 * server.m_config.keepAliveInterval, server.m_config.departureGrace, server.m_config.sealLevel),
          context{sessions,
                  *server.m_content,
                  hasher,
                  throttle,
                  hashBudget,
                  store,
                  server.m_io.get_executor(),
                  [&server] { return server.wallClock(); },
                  *server.m_game,
                  social},
          router(context) {}
};

Server::Server(ServerConfig config) : m_config(std::move(config)) {}

Server::~Server() {
    stop();
    wait();
    // Started but never run: the network threads never ran either.
    m_acceptor.reset();
    m_acceptTimer.reset();
    m_loops.clear();
    // Hash jobs may still hold work on the io_context; they end with the pool. The store's
    // thread ends before the database closes.
    m_services.reset();
    m_game.reset();
    m_content.reset();
    m_stores.reset();
}

int64_t Server::wallClock() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Server::address() const {
    return m_config.host + ":" + std::to_string(m_port);
}

uint16_t Server::picturePort() const {
    return m_game ? m_game->picturePort() : 0;
}

std::string Server::pictureAddress() const {
    return m_config.host + ":" + std::to_string(picturePort());
}

bool Server::start(std::string& error) {
    m_game = Game::start(m_config, error);
    if (!m_game) {
        return false;
    }
    m_stores = Stores::open(m_config.dataDirectory, error);
    if (!m_stores) {
        return false;
    }
    if (!ContentStore(m_stores->settings, ContentDefaults::builtIn()).ensureClockStarted(wallClock())) {
        error = "cannot store the start of the world clock";
        return false;
    }
    // The players' buildings join the world's places before anyone is served.
    // A building whose site the world file no longer has is left out (anyone inside it is at
    // the start place, as for any place the world lost).
    for (const Building& building : m_stores->buildings.all()) {
        if (m_game->world().findPlace(building.site)) {
            m_game->buildings().add(building);
        } else {
            spdlog::warn("buildings: building {} stands at {}, which the world no longer has", building.id,
                         building.site);
        }
    }
    // Then their annexes, walls with the lines carved into them.
    for (const Annex& annex : m_stores->annexes.all()) {
        const Construction::Annex* kind = m_game->world().construction.annex(annex.kind);
        const int64_t keep = kind ? kind->inscriptions : 0;
        std::vector<ByteSet> lines = keep > 0 ? m_stores->annexes.inscriptions(annex.id, keep) : std::vector<ByteSet>();
        if (!m_game->buildings().addAnnex(annex, std::move(lines))) {
            spdlog::warn("buildings: annex {} of building {} is left out (its building or kind is gone)", annex.id,
                         annex.building);
        }
    }
    // From here on the network thread serves the settings from memory.
    m_settingsVersion = m_stores->settings.dataVersion();
    m_content = std::make_unique<ContentStore>(ContentDefaults::builtIn());
    m_content->replace(m_stores->settings.all());
    unsigned threads = m_config.hashThreads ? m_config.hashThreads : std::thread::hardware_concurrency();
    m_services = std::make_unique<Services>(*this, threads ? threads : 1);

    std::error_code ec;
    const auto address = asio::ip::make_address(m_config.host, ec);
    if (ec) {
        error = "not an IP address: " + m_config.host;
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(address, m_config.port);
    unsigned loops = m_config.networkThreads ? m_config.networkThreads : std::thread::hardware_concurrency();
    m_backlog = std::make_unique<OutputBacklog>(m_config.limits.maxOutputBacklogBytes, [this] {
        for (auto& loop : m_loops) {
            asio::post(loop->context(), [&loop = *loop] { loop.resumeReading(); });
        }
    });
    for (unsigned i = 0; i < std::max(loops, 1u); ++i) {
        m_loops.push_back(std::make_unique<NetLoop>(i, m_io, m_config.busyTurn, *m_backlog, m_config.batchedWrites));
    }
    m_acceptor = std::make_unique<asio::ip::tcp::acceptor>(m_loops.front()->context());
    m_acceptTimer = std::make_unique<asio::steady_timer>(m_loops.front()->context());
    m_acceptor->open(endpoint.protocol(), ec);
    if (!ec) {
        m_acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        m_acceptor->bind(endpoint, ec);
    }
    if (!ec) {
        m_acceptor->listen(asio::socket_base::max_listen_connections, ec);
    }
    if (!ec) {
        m_acceptor->non_blocking(true, ec); // a batch of accepts ends when none is waiting
    }
    if (ec) {
        error = "cannot listen on " + m_config.host + ":" + std::to_string(m_config.port) + ": " + ec.message();
        return false;
    }
    m_port = m_acceptor->local_endpoint().port();
    // Descriptors kept for the database and its journal, the log, the signal and timer
    // machinery and whatever else the process opens besides connections.
    constexpr std::size_t DESCRIPTOR_RESERVE = 64;
    const std::size_t room = ConnectionLimiter::descriptorRoom(DESCRIPTOR_RESERVE);
    if (room < m_config.limits.maxConnections) {
        spdlog::warn("the descriptor limit leaves room for {} connections, not {}", room,
                     m_config.limits.maxConnections);
    }
    m_limiter = std::make_unique<ConnectionLimiter>(std::min(room, m_config.limits.maxConnections),
                                                    m_config.limits.maxConnectionsPerAddress);
    m_inputBudget = std::make_unique<ByteBudget>(m_config.limits.maxBufferedBytesTotal);
    if (m_config.handleSignals) {
        m_signals.add(SIGINT);
        m_signals.add(SIGTERM);
        m_signals.async_wait([this](const std::error_code& e, int signal) {
            if (!e) {
                spdlog::info("signal {}: stopping", signal);
                beginStop();
            }
        });
    }
    m_started = true;
    m_worldOpen.emplace(m_io.get_executor());
    accept();
    schedulePersist();
    scheduleSettingsCheck();
    scheduleSweep();
    return true;
}

void Server::accept() {
    m_acceptor->async_wait(asio::ip::tcp::acceptor::wait_read, [this](const std::error_code& error) {
        if (!m_acceptor->is_open() || error == asio::error::operation_aborted) {
            return;
        }
        if (error) {
            acceptLater(error);
            return;
        }
        // A batch per turn: under load the network thread still takes many connections a
        // second, and the others' turns are not held up by a long row of them.
        constexpr int ACCEPT_BATCH = 64;
        for (int i = 0; i < ACCEPT_BATCH; ++i) {
            NetLoop& loop = *m_loops[m_nextLoop];
            asio::ip::tcp::socket socket(loop.context());
            std::error_code ec;
            m_acceptor->accept(socket, ec);
            if (ec == asio::error::would_block || ec == asio::error::try_again) {
                break;
            }
            if (ec == asio::error::connection_aborted) {
                continue; // gone before it was taken
            }
            if (ec) {
                acceptLater(ec);
                return;
            }
            m_acceptRetry = std::chrono::milliseconds(0);
            m_nextLoop = (m_nextLoop + 1) % m_loops.size();
            admit(std::move(socket), loop);
        }
        accept();
    });
}

// Out of descriptors or memory the pending connection stays queued and the next accept fails
// at once: wait, longer after each failure, instead of spinning.
void Server::acceptLater(const std::error_code& error) {
    ++m_acceptFailures;
    const auto& limits = m_config.limits;
    m_acceptRetry =
        m_acceptRetry.count() == 0 ? limits.acceptRetryFirst : std::min(m_acceptRetry * 2, limits.acceptRetryLongest);
    g_acceptLog.warn("accept: {}; trying again in {} ms", error.message(), m_acceptRetry.count());
    m_acceptTimer->expires_after(m_acceptRetry);
    m_acceptTimer->async_wait([this](const std::error_code& e) {
        if (!e && m_acceptor->is_open()) {
            accept();
        }
    });
}

void Server::admit(asio::ip::tcp::socket socket, NetLoop& loop) {
    std::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    if (ec) {
        return; // the peer is gone already
    }
    std::string address = remote.address().to_string();
    switch (m_limiter->admit(address)) {
    case ConnectionLimiter::Verdict::Admitted:
        break;
    case ConnectionLimiter::Verdict::ServerFull:
        g_refusedLog.warn("connection from {} refused: {} connections are open", address, m_limiter->total());
        return; // the socket closes here
    case ConnectionLimiter::Verdict::AddressFull:
        g_refusedLog.warn("connection from {} refused: {} connections from that address are open", address,
                          m_config.limits.maxConnectionsPerAddress);
        return;
    }
    ++m_openConnections;
    auto connection = std::make_shared<Connection>(
        std::move(socket), std::move(address), loop, m_services->router,
        Connection::Limits{m_config.limits, m_config.sealLevel}, *m_inputBudget, [this, &loop](Connection& closed) {
            auto self = closed.shared_from_this();
            m_limiter->release(closed.address());
            loop.remove(&closed);
            --m_openConnections;
            asio::post(m_io, [this, &loop, self = std::move(self)]() mutable {
                connectionClosed(self);
                // Its last reference goes back through its loop, behind every push the world
                // addressed to it (NetLoop::Delivery::Op::Many holds plain addresses).
                loop.fromWorld({std::move(self), NetLoop::Delivery::Op::Release, {}, {}, {}});
            });
        });
    asio::post(loop.context(), [&loop, connection = std::move(connection)] {
        loop.add(connection);
        connection->start();
    });
}

void Server::connectionClosed(const std::shared_ptr<Connection>& closed) {
    // Before its last reference goes (the caller hands it back to its loop): pushes to the
    // characters it spoke for stop going to its address.
    m_services->social.presence.closed(*closed);
    departed(*closed);
    if (m_stopping) {
        finishStopWhenIdle();
    }
}

void Server::schedulePersist() {
    m_persistTimer.expires_after(m_config.persistInterval);
    m_persistTimer.async_wait([this](const std::error_code& error) {
        if (error || m_stopping) {
            return;
        }
        m_services->sessions.persist(wallClock(), [this] {
            if (!m_stopping) {
                schedulePersist();
            }
        });
    });
}

// Characters whose connection is gone past the keep-alive window leave their place; expired
// chat budgets, probes, flights and trade invitations are forgotten.
void Server::scheduleSweep() {
    const auto interval = std::clamp<std::chrono::milliseconds>(
        m_config.keepAliveInterval / 4, std::chrono::milliseconds(20), std::chrono::seconds(30));
    m_sweepTimer.expires_after(interval);
    m_sweepTimer.async_wait([this](const std::error_code& error) {
        if (error || m_stopping) {
            return;
        }
        Social& social = m_services->social;
        social.presence.sweep();
        social.chat.forgetIdle();
        social.probes.forgetExpired();
        social.travel.forgetExpired(wallClock());
        social.trades.forgetExpired();
        scheduleSweep();
    });
}

// A closed connection's player leaves its place once the grace is over, unless its session
// resumes on another connection meanwhile.
void Server::departed(const Connection& closed) {
    const auto& session = closed.session();
    if (m_stopping || !session || session->playerId <= 0) {
        return;
    }
    if (m_services->social.connectionClosed(session->playerId, closed)) {
        scheduleDepartures();
    }
}

void Server::scheduleDepartures() {
    const auto next = m_services->social.presence.nextDeparture();
    if (!next || m_stopping || (m_departureAt && *m_departureAt <= *next)) {
        return;
    }
    m_departureAt = *next;
    m_departureTimer.expires_at(*next);
    m_departureTimer.async_wait([this](const std::error_code& error) {
        if (error) {
            return; // moved to an earlier time, or the server stops
        }
        m_departureAt.reset();
        if (m_stopping) {
            return;
        }
        m_services->social.presence.departDue();
        scheduleDepartures();
    });
}

void Server::scheduleSettingsCheck() {
    m_settingsTimer.expires_after(std::max(m_config.settingsCheckInterval, std::chrono::milliseconds(1)));
    m_settingsTimer.async_wait([this](const std::error_code& error) {
        if (error || m_stopping) {
            return;
        }
        checkSettings([this] {
            if (!m_stopping) {
                scheduleSettingsCheck();
            }
        });
    });
}

void Server::checkSettings(std::function<void()> then) {
    // The data's version alone, ten times a second; what changed (and the players in memory, to
    // see who is banned) only when another connection (an admin command) committed.
    m_services->store.run<int64_t>(
        [](Stores& stores) { return stores.settings.dataVersion(); },
        [this, then = std::move(then)](std::optional<int64_t> version) mutable {
            if (!version || *version == m_settingsVersion) {
                then();
                return;
            }
            applySettings(*version, std::move(then));
        });
}

void Server::applySettings(int64_t version, std::function<void()> then) {
    struct Found {
        SettingsStore::Values values;
        std::vector<int64_t> banned;
    };
    m_services->store.run<Found>(
        [players = m_services->sessions.playersInMemory()](Stores& stores) {
            return Found{stores.settings.all(), stores.accounts.bannedAmong(players)};
        },
        [this, version, then = std::move(then)](std::optional<Found> found) {
            if (found) {
                // A commit after the version was read shows as a newer version next time.
                m_settingsVersion = version;
                m_content->replace(std::move(found->values));
                for (const int64_t player : found->banned) {
                    spdlog::info("player {} is banned: its connections are closed", player);
                    m_services->sessions.expel(player);
                    m_services->social.presence.leave(player);
                }
            }
            then();
        });
}

void Server::reloadSettings() {
    std::promise<void> applied;
    asio::post(m_io, [this, &applied] {
        // Forces a full read: an admin command's commit may not have changed the count yet.
        m_settingsVersion = -1;
        checkSettings([&applied] { applied.set_value(); });
    });
    applied.get_future().wait();
}

void Server::run() {
    if (!m_started) {
        return;
    }
    for (auto& loop : m_loops) {
        loop->runInBackground();
    }
    // Returns once every connection is closed, every request in hand answered and the sessions'
    // counters stored (finishStopWhenIdle).
    m_io.run();
    // Nothing is left on the network threads: no connection, no acceptor.
    for (auto& loop : m_loops) {
        loop->finish();
    }
    m_services->hasher.join();
    m_services->store.stop();
    // What the store finished last hands its results over here.
    m_io.restart();
    m_io.poll();
    spdlog::info("server stopped");
}

void Server::runInBackground() {
    m_thread = std::thread([this] { run(); });
}

void Server::stop() {
    if (m_started) {
        asio::post(m_io, [this] { beginStop(); });
    }
}

void Server::wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void Server::beginStop() {
    if (m_stopping) {
        return;
    }
    m_stopping = true;
    std::error_code ignored;
    m_signals.cancel(ignored);
    m_persistTimer.cancel();
    m_game->stopPictures();
    m_settingsTimer.cancel();
    m_sweepTimer.cancel();
    m_departureTimer.cancel();
    m_stopTimer.expires_after(m_config.stopDeadline);
    m_stopTimer.async_wait([this](const std::error_code& error) {
        if (error) {
            return;
        }
        spdlog::warn("stop: requests still in hand after the deadline, closing every connection");
        for (auto& loop : m_loops) {
            asio::post(loop->context(), [&loop = *loop] {
                for (auto& connection : loop.connections()) {
                    connection->close();
                }
            });
        }
    });
    asio::post(m_loops.front()->context(), [this] { stopAccepting(); });
}

// Network thread 0: no new connections; then every network thread stops reading its
// connections (after any connection it was handed before).
void Server::stopAccepting() {
    std::error_code ignored;
    m_acceptor->close(ignored);
    m_acceptTimer->cancel();
    for (auto& loop : m_loops) {
        asio::post(loop->context(), [&loop = *loop] {
            for (auto& connection : loop.connections()) {
                connection->stopReading();
            }
        });
    }
    asio::post(m_io, [this] {
        m_acceptorClosed = true;
        finishStopWhenIdle();
    });
}

void Server::finishStopWhenIdle() {
    if (m_acceptorClosed && m_openConnections.load() == 0 && !m_finalPersist) {
        m_finalPersist = true;
        m_stopTimer.cancel();
        // Keep what the connections used; the pending work keeps the io_context running.
        m_services->sessions.persist(wallClock());
        m_worldOpen.reset();
    }
}

std::size_t Server::deliveriesWaiting() const {
    std::size_t waiting = 0;
    for (const auto& loop : m_loops) {
        waiting += loop->waiting();
    }
    return waiting;
}

void Server::onEachNetworkThread(const std::function<void()>& work) {
    for (const auto& loop : m_loops) {
        asio::post(loop->context(), work);
    }
}

void Server::push(int64_t playerId, ByteView code, ByteView data) {
    asio::post(m_io, [this, playerId, code = ByteSet(code), data = ByteSet(data)] {
        m_services->sessions.forEachPeerOf(playerId, [&](Peer& peer) { peer.send(envelope::CLASS_PUSH, code, data); });
    });
}

} // namespace qp::server
