#pragma once

#include "net/Asio.h"
#include "server/network/ByteBudget.h"
#include "server/network/ConnectionLimiter.h"
#include "server/network/OutputBacklog.h"
#include "server/network/ServerConfig.h"
#include "text/ByteSet.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qp::server {

class Connection;
class NetLoop;
class ContentStore;
class Game;
class RequestRouter;
class SessionRegistry;
struct ServerContext;
struct Stores;

// The game server. The world (every request handler, the sessions, who is where, the timers)
// lives on one thread, the server's own (run()): its state has one owner and needs no locks. The
// connections are spread over the network threads (NetLoop, one per core unless the config says
// otherwise), which read, decode, seal and write and hand each message to the world's thread;
// what the world sends comes back to them in one batch per turn of its loop. Password hashes run
// on a small pool and the database on the store's own thread (StoreQueue); both hand their
// results back to the world's thread, so no thread ever waits on disk. start() opens the database
// and listens; run() serves until stop(). A stop accepts no more connections, answers the
// requests in hand, stores the sessions' counters, then closes the database.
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
    // Connections admitted and not closed yet (any thread).
    std::size_t openConnections() const { return m_openConnections.load(); }
    // What the world has handed to the network threads and they have not taken yet, and a way to
    // run something on each network thread in its turn, to see the server while they are held up
    // (any thread).
    std::size_t deliveriesWaiting() const;
    void onEachNetworkThread(const std::function<void()>& work);
    // Reads the operator's settings and bans now and waits until they apply (any thread but the
    // server's; the server also looks every `settingsCheckInterval`).
    void reloadSettings();

private:
    // Network thread 0 accepts, several connections a turn, and hands each to a network thread.
    void accept();
    void acceptLater(const std::error_code& error);
    void admit(asio::ip::tcp::socket socket, NetLoop& loop);
    void stopAccepting();
    // The world's thread, after a connection closed on its network thread.
    void connectionClosed(const std::shared_ptr<Connection>& closed);
    void schedulePersist();
    void scheduleSettingsCheck();
    void scheduleSweep();
    // Wakes when the next player whose connection closed is due to leave its place.
    void scheduleDepartures();
    void departed(const Connection& closed);
    // Looks for commits of admin commands on the store's thread; applies them, then `then()`.
    void checkSettings(std::function<void()> then);
    void applySettings(int64_t version, std::function<void()> then);
    void beginStop();
    void finishStopWhenIdle();
    int64_t wallClock() const;

    ServerConfig m_config;
    asio::io_context m_io{1}; // the world's
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_worldOpen;
    asio::signal_set m_signals{m_io};
    asio::steady_timer m_persistTimer{m_io};
    asio::steady_timer m_stopTimer{m_io};
    std::unique_ptr<OutputBacklog> m_backlog; // before the loops, which use it
    std::vector<std::unique_ptr<NetLoop>> m_loops;
    // Network thread 0's.
    std::unique_ptr<asio::ip::tcp::acceptor> m_acceptor;
    std::unique_ptr<asio::steady_timer> m_acceptTimer;
    std::chrono::milliseconds m_acceptRetry{0}; // the wait after the last failed accept
    std::size_t m_nextLoop = 0;
    std::atomic<uint64_t> m_acceptFailures{0};
    std::atomic<std::size_t> m_openConnections{0};
    bool m_acceptorClosed = false; // the world's: network thread 0 has closed the acceptor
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
    uint16_t m_port = 0;
    bool m_started = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qp::server
