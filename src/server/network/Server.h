#pragma once

#include "server/network/ByteBudget.h"
#include "server/network/ConnectionLimiter.h"
#include "server/network/ServerConfig.h"
#include "text/ByteSet.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace qp::server {

class Connection;
class ContentStore;
class Game;
class RequestRouter;
class SessionRegistry;
struct ServerContext;
struct Stores;

// The game server: one io_context on one thread serves every connection; password hashes run
// on a small pool beside it and the database on the store's own thread (StoreQueue), so the
// network thread never waits on disk. start() opens the database and listens; run() serves until
// stop(). A stop accepts no more connections, answers the requests in hand, stores the sessions'
// counters, then closes the database.
class Server {
public:
    explicit Server(ServerConfig config);
    ~Server();

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool start(std::string& error);
    void run();
    void runInBackground();
    // Any thread; returns at once. wait() joins the background thread.
    void stop();
    void wait();

    uint16_t port() const { return m_port; }
    std::string address() const;
    // The picture host's port and address.
    uint16_t picturePort() const;
    std::string pictureAddress() const;

    // Sends a DF0002 message to every connection of the player (any thread).
    void push(int64_t playerId, ByteView code, ByteView data);

    // Accepts that failed since the start (any thread).
    uint64_t acceptFailures() const { return m_acceptFailures.load(); }
    // Reads the operator's settings and bans now and waits until they apply (any thread but the
    // server's; the server also looks every `settingsCheckInterval`).
    void reloadSettings();

private:
    void accept();
    void acceptLater(const std::error_code& error);
    void admit(asio::ip::tcp::socket socket);
    void schedulePersist();
    void scheduleSettingsCheck();
    void scheduleSweep();
    // Wakes when the next player whose connection closed is due to leave its place.
    void scheduleDepartures();
    void departed(const Connection& closed);
    // Looks for commits of admin commands on the store's thread; applies them, then `then()`.
    void checkSettings(std::function<void()> then);
    void beginStop();
    void finishStopWhenIdle();
    int64_t wallClock() const;

    ServerConfig m_config;
    asio::io_context m_io{1};
    asio::ip::tcp::acceptor m_acceptor{m_io};
    asio::signal_set m_signals{m_io};
    asio::steady_timer m_persistTimer{m_io};
    asio::steady_timer m_stopTimer{m_io};
    asio::steady_timer m_acceptTimer{m_io};
    std::chrono::milliseconds m_acceptRetry{0}; // the wait after the last failed accept
    std::atomic<uint64_t> m_acceptFailures{0};
    std::unique_ptr<ConnectionLimiter> m_limiter;
    std::unique_ptr<ByteBudget> m_inputBudget;
    std::unique_ptr<Stores> m_stores;
    std::unique_ptr<ContentStore> m_content;
    std::unique_ptr<Game> m_game;
    asio::steady_timer m_settingsTimer{m_io};
    asio::steady_timer m_sweepTimer{m_io};
    asio::steady_timer m_departureTimer{m_io};
    std::optional<asio::steady_timer::time_point> m_departureAt; // when the timer is armed
    int64_t m_settingsVersion = -1;
    bool m_finalPersist = false;
    struct Services;
    std::unique_ptr<Services> m_services;
    std::unordered_map<Connection*, std::shared_ptr<Connection>> m_connections;
    uint16_t m_port = 0;
    bool m_started = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qp::server
