#include "server/network/Server.h"

#include "protocol/Envelope.h"
#include "server/content/ContentStore.h"
#include "server/network/Connection.h"
#include "server/requests/RequestRouter.h"
#include "server/requests/ServerContext.h"
#include "server/security/LoginThrottle.h"
#include "server/security/PasswordHasher.h"
#include "server/session/SessionRegistry.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"

#include <asio/post.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <vector>

namespace qp::server {

// What exists only while the server is started, in the order it is built.
struct Server::Services {
    PasswordHasher hasher;
    LoginThrottle throttle;
    HashBudget hashBudget;
    StoreQueue store;
    SessionRegistry sessions;
    ServerContext context;
    RequestRouter router;

    Services(Server& server, unsigned threads)
        : hasher(server.m_io.get_executor(), threads), throttle(server.m_config.throttle),
          hashBudget(server.m_config.hashLimits),
          store(*server.m_stores, server.m_io.get_executor()),
          sessions(store, server.m_config.keepAliveInterval, server.m_config.sessionMaxIdle),
          context{sessions,
                  *server.m_content,
                  hasher,
                  throttle,
                  hashBudget,
                  store,
                  server.m_io.get_executor(),
                  [&server] { return server.wallClock(); }},
          router(context) {}
};

Server::Server(ServerConfig config) : m_config(std::move(config)) {}

Server::~Server() {
    stop();
    wait();
    // Hash jobs may still hold work on the io_context; they end with the pool. The store's
    // thread ends before the database closes.
    m_services.reset();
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

bool Server::start(std::string& error) {
    m_stores = Stores::open(m_config.dataDirectory, error);
    if (!m_stores) {
        return false;
    }
    if (!ContentStore(m_stores->settings, ContentDefaults::builtIn()).ensureClockStarted(wallClock())) {
        error = "cannot store the start of the world clock";
        return false;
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
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        m_acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        m_acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + m_config.host + ":" + std::to_string(m_config.port) + ": " + ec.message();
        return false;
    }
    m_port = m_acceptor.local_endpoint().port();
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
    accept();
    schedulePersist();
    scheduleSettingsCheck();
    return true;
}

void Server::accept() {
    m_acceptor.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
        if (error) {
            if (!m_stopping && m_acceptor.is_open()) {
                spdlog::warn("accept: {}", error.message());
                accept();
            }
            return;
        }
        if (m_stopping) {
            return;
        }
        auto connection = std::make_shared<Connection>(
            std::move(socket), m_services->router, Connection::Limits{m_config.maxBufferedBytes, m_config.sealLevel},
            [this](Connection* closed) {
                m_connections.erase(closed);
                if (m_stopping) {
                    finishStopWhenIdle();
                }
            });
        m_connections.emplace(connection.get(), connection);
        connection->start();
        accept();
    });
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
    struct Found {
        int64_t version = -1;
        std::optional<SettingsStore::Values> values;
        std::vector<int64_t> banned;
    };
    m_services->store.run<Found>(
        [known = m_settingsVersion, players = m_services->sessions.playersInMemory()](Stores& stores) {
            Found found;
            // Changes only when another connection (an admin command) commits.
            found.version = stores.settings.dataVersion();
            if (found.version != known) {
                found.values = stores.settings.all();
                found.banned = stores.accounts.bannedAmong(players);
            }
            return found;
        },
        [this, then = std::move(then)](std::optional<Found> found) {
            if (found && found->values) {
                m_settingsVersion = found->version;
                m_content->replace(std::move(*found->values));
                for (const int64_t player : found->banned) {
                    spdlog::info("player {} is banned: its connections are closed", player);
                    m_services->sessions.expel(player);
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
    // Returns once every connection is closed, every request in hand answered and the sessions'
    // counters stored (finishStopWhenIdle).
    m_io.run();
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
    m_acceptor.close(ignored);
    m_signals.cancel(ignored);
    m_persistTimer.cancel();
    m_settingsTimer.cancel();
    m_stopTimer.expires_after(m_config.stopDeadline);
    m_stopTimer.async_wait([this](const std::error_code& error) {
        if (error) {
            return;
        }
        spdlog::warn("stop: requests still in hand after the deadline, closing every connection");
        std::vector<std::shared_ptr<Connection>> open;
        for (auto& [raw, connection] : m_connections) {
            open.push_back(connection);
        }
        for (auto& connection : open) {
            connection->close();
        }
    });
    std::vector<std::shared_ptr<Connection>> open;
    for (auto& [raw, connection] : m_connections) {
        open.push_back(connection);
    }
    for (auto& connection : open) {
        connection->stopReading();
    }
    finishStopWhenIdle();
}

void Server::finishStopWhenIdle() {
    if (m_connections.empty() && !m_finalPersist) {
        m_finalPersist = true;
        m_stopTimer.cancel();
        // Keep what the connections used; the pending work keeps the io_context running.
        m_services->sessions.persist(wallClock());
    }
}

void Server::push(int64_t playerId, ByteView code, ByteView data) {
    asio::post(m_io, [this, playerId, code = ByteSet(code), data = ByteSet(data)] {
        m_services->sessions.forEachPeerOf(playerId, [&](Peer& peer) { peer.send(envelope::CLASS_PUSH, code, data); });
    });
}

} // namespace qp::server
