#pragma once

#include "net/Asio.h"
#include "text/ByteSet.h"

#include <functional>
#include <string>

namespace qp::server {

// Password hashes at rest: libsodium crypto_pwhash_str (argon2id, the interactive limits).
// Hashing costs real time and memory, so it runs on a pool with one thread per core (never
// more hashes at once than cores) and the result is handed back on the server's executor.
class PasswordHasher {
public:
    PasswordHasher(asio::any_io_executor home, unsigned threads);
    ~PasswordHasher();

    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // Empty text on failure (out of memory).
    static std::string hash(ByteView password);
    static bool verify(const std::string& hash, ByteView password);

    void hashAsync(ByteSet password, std::function<void(std::string)> done);
    // An empty `hash` (unknown account) is checked against the dummy hash and always fails, so
    // the answer takes as long as for a wrong password.
    void verifyAsync(std::string hash, ByteSet password, std::function<void(bool)> done);

    // Waits for the hashes in hand.
    void join();

private:
    asio::any_io_executor m_home;
    asio::thread_pool m_pool;
    std::string m_dummyHash;
};

} // namespace qp::server
