/*
 * Runs a real server in-process for tests. The constructor makes a temporary data directory, pins
 * the config to loopback on port 0 with a 20 ms settings check, and starts the server on a
 * background thread. stop() stops, waits for and drops the server, and restart() starts a new one
 * on the same directory and the previous port. The free helpers wait on a bot's connection or
 * retry a login.
 */
#include "TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace qp::test {

TestServer::TestServer(server::ServerConfig config) : m_config(std::move(config)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qp-server-XXXXXX").string();
    m_dir = ::mkdtemp(pattern.data());
    m_config.dataDirectory = m_dir;
    m_config.host = "127.0.0.1";
    // Port 0 lets the operating system choose a free port, and port() reads the chosen one from
    // the running server.
    m_config.port = 0;
    m_config.settingsCheckInterval = std::chrono::milliseconds(20); // applyOperatorChanges() for at once
    start();
}

TestServer::~TestServer() {
    stop();
    std::filesystem::remove_all(m_dir);
}

void TestServer::start() {
    m_server = std::make_unique<server::Server>(m_config);
    std::string error;
    if (!m_server->start(error)) {
        ADD_FAILURE() << "server did not start: " << error;
        // Dropping the failed server makes port() answer 0, so later connects fail instead of
        // touching a server that never started.
        m_server.reset();
        return;
    }
    m_server->runInBackground();
}

void TestServer::stop() {
    if (m_server) {
        m_server->stop();
        m_server->wait();
        m_server.reset();
    }
}

void TestServer::restart() {
    // The port must be read before stop(), because port() answers 0 once m_server is reset.
    const uint16_t previous = port();
    stop();
    // As a real server comes back: on the same port (its picture host on any free one).
    m_config.port = previous;
    if (!m_config.httpPort) {
        m_config.httpPort = 0;
    }
    start();
}

std::unique_ptr<bot::BotClient> TestServer::connect() {
    auto client = std::make_unique<bot::BotClient>();
    std::string error;
    if (!client->connect("127.0.0.1", port(), error)) {
        ADD_FAILURE() << error;
        return client;
    }
    EXPECT_FALSE(client->openSession().empty());
    return client;
}

std::unique_ptr<bot::BotClient> TestServer::loggedIn(const std::string& name) {
    auto client = connect();
    EXPECT_EQ(client->registerAccount(name, "secret", name + "@qp.test"), 4);
    const auto id = client->logIn(name, "secret");
    EXPECT_TRUE(id && *id > 0);
    return client;
}

void TestServer::applyOperatorChanges() {
    if (m_server) {
        m_server->reloadSettings();
    }
}

std::unique_ptr<server::Stores> TestServer::operatorStores() const {
    std::string error;
    auto stores = server::Stores::open(m_dir, error);
    EXPECT_TRUE(stores) << error;
    return stores;
}

bool closedByServer(bot::BotClient& bot) {
    // Up to 300 reads of 100 ms each, about 30 seconds in all.
    for (int i = 0; i < 300 && bot.connection().isOpen(); ++i) {
        bot.connection().receive(std::chrono::milliseconds(100));
    }
    return !bot.connection().isOpen();
}

std::optional<int64_t> logInOnceFree(bot::BotClient& bot, const std::string& name) {
    std::optional<int64_t> value;
    for (int attempt = 0; attempt < 100 && !(value && *value > 0); ++attempt) {
        value = bot.logIn(name, "secret");
        // Only -5 pauses 50 ms before the next try; the loop ends at the first positive id or
        // after 100 attempts and returns the last answer.
        if (value == -5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return value;
}

} // namespace qp::test
