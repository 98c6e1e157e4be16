#pragma once

#include <asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <functional>

namespace qp::server {

class AccountStore;
class CharacterStore;
class ContentStore;
class Database;
class Game;
class LoginThrottle;
class PasswordHasher;
class SessionRegistry;
class StoreQueue;

// What request handlers work with. Everything here is used on the server's one thread
// (`executor`), except the hasher's pool, which hands its results back there.
struct ServerContext {
    Database& db;
    AccountStore& accounts;
    CharacterStore& characters;
    SessionRegistry& sessions;
    ContentStore& content;
    PasswordHasher& hasher;
    LoginThrottle& throttle;
    // The database for new code: work on the store's thread, the reply after the commit.
    StoreQueue& store;
    asio::any_io_executor executor;
    // Unix seconds; tests may turn it.
    std::function<int64_t()> wallClock;
    // The world's content, the picture links and presence marks.
    Game& game;
};

} // namespace qp::server
