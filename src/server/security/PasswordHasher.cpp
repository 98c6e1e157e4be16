/*
 * Hashes and verifies passwords with libsodium's crypto_pwhash at interactive limits on a thread
 * pool, then posts each result back to the home executor. A work guard keeps the home executor
 * running until the result arrives. Password copies are zeroed after use. An empty stored hash is
 * verified against a dummy hash made at start, so an unknown account costs as much work as a known
 * one and always fails.
 */
#include "server/security/PasswordHasher.h"

#include "net/Asio.h"
#include "server/security/Sodium.h"

#include <sodium.h>

#include <array>

namespace qp::server {
namespace {

// Overwrites a password copy before its memory is released.
void wipe(ByteSet& secret) {
    if (!secret.empty()) {
        sodium_memzero(secret.data(), secret.size());
    }
    secret.clear();
}

} // namespace

PasswordHasher::PasswordHasher(asio::any_io_executor home, unsigned threads)
    : m_home(std::move(home)), m_pool(threads == 0 ? 1 : threads) {
    sodiumReady();
    // The dummy hash is made from random bytes at start, with the same limits as real hashes.
    std::array<unsigned char, 32> random{};
    randombytes_buf(random.data(), random.size());
    m_dummyHash = hash(ByteView(reinterpret_cast<const char*>(random.data()), random.size()));
}

PasswordHasher::~PasswordHasher() {
    // Pool tasks capture this, so they must all finish before the members are destroyed.
    join();
}

std::string PasswordHasher::hash(ByteView password) {
    // An empty string signals failure, either because libsodium is not ready or because
    // crypto_pwhash_str failed.
    if (!sodiumReady()) {
        return {};
    }
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    return std::string(out);
}

bool PasswordHasher::verify(const std::string& hash, ByteView password) {
    // Only strings shorter than crypto_pwhash_STRBYTES are passed on, leaving room for the
    // terminator within the buffer size libsodium reads.
    if (!sodiumReady() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::hashAsync(ByteSet password, std::function<void(std::string)> done) {
    asio::post(m_pool, [this, work = asio::make_work_guard(m_home), password = std::move(password),
                        done = std::move(done)]() mutable {
        std::string result = hash(password);
        // Wiped on the pool thread as soon as the hash is done, before the result is posted.
        wipe(password);
        asio::post(m_home, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
}

void PasswordHasher::verifyAsync(std::string hash, ByteSet password, std::function<void(bool)> done) {
    asio::post(m_pool, [this, work = asio::make_work_guard(m_home), hash = std::move(hash),
                        password = std::move(password), done = std::move(done)]() mutable {
        bool ok;
        if (hash.empty()) {
            // The result is ignored; the call only spends the same work as a real check.
            verify(m_dummyHash, password);
            ok = false;
        } else {
            ok = verify(hash, password);
        }
        wipe(password);
        asio::post(m_home, [done = std::move(done), ok] { done(ok); });
    });
}

void PasswordHasher::join() {
    m_pool.join();
}

} // namespace qp::server
