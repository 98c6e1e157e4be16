#pragma once

#include "bot/BotClient.h"
#include "server/network/Server.h"
#include "server/store/Stores.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qp::test {

// A real server on an ephemeral port over a temporary data directory, served on a background
// thread; restart() starts a new server on the same directory and port.
class TestServer {
public:
    explicit TestServer(server::ServerConfig config = {});
    ~TestServer();

    void restart();
    void stop();
    uint16_t port() const { return m_server ? m_server->port() : 0; }
    const std::string& dataDirectory() const { return m_dir; }
    server::Server& server() { return *m_server; }

    // A bot connected to this server with an open session.
    std::unique_ptr<bot::BotClient> connect();
    // A bot that has registered and logged in `name` (password "secret", e-mail name@qp.test).
    std::unique_ptr<bot::BotClient> loggedIn(const std::string& name);

    // A second connection to the database, as the operator's admin commands use.
    std::unique_ptr<server::Stores> operatorStores() const;
    // Waits until the server serves what the operator changed through operatorStores().
    void applyOperatorChanges();

private:
    void start();

    server::ServerConfig m_config;
    std::string m_dir;
    std::unique_ptr<server::Server> m_server;
};

// Logs `bot` in as `name` (password "secret"), trying again while an earlier session of the
// account still counts as online (-5); the last answer.
std::optional<int64_t> logInOnceFree(bot::BotClient& bot, const std::string& name);

// Waits (generously) until the server closes the bot's connection, reading whatever comes first.
bool closedByServer(bot::BotClient& bot);

} // namespace qp::test
