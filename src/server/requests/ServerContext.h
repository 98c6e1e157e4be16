#pragma once

#include "net/Asio.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace qp::server {

class ContentStore;
class Game;
class HashBudget;
class LoginThrottle;
class PasswordHasher;
class SessionRegistry;
struct Social;
class StoreQueue;

// What request handlers work with. Everything here is used on the server's one thread
// (`executor`), except the hasher's pool and the store's thread, which hand their results back
// there. The database is reached only through `store`.
struct ServerContext {
    SessionRegistry& sessions;
    ContentStore& content;
    PasswordHasher& hasher;
    LoginThrottle& throttle;
    HashBudget& hashBudget;
    // The database: work on the store's thread, the reply after the commit.
    StoreQueue& store;
    asio::any_io_executor executor;
    // Unix seconds; tests may turn it.
    std::function<int64_t()> wallClock;
    // The world's content, the picture links and presence marks.
    Game& game;
    // Who is where, chat budgets, probes and flights; pushes to other players go through it.
    Social& social;
};

} // namespace qp::server
