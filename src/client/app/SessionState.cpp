/*
 * Keeps the server ticket and the session token only in their hidden form. hide() is applied when
 * a value is stored and applied again when it is read, which gives the plain bytes back. The
 * request counter is advanced with an atomic compare-and-swap, so concurrent callers each get a
 * distinct value.
 */
#include "app/SessionState.h"

#include <limits>

#include "net/PayloadCipher.h"
#include "net/RequestClient.h"

namespace qp {

SessionState::SessionState() : client(RequestClient::create()) {}

SessionState::~SessionState() = default;

ByteSet SessionState::hide(ByteView bytes) {
    return PayloadCipher::encrypt(bytes, PayloadCipher::LOCAL_PASSWORD);
}

ByteSet SessionState::sessionTokenText() const {
    return hide(m_sessionToken.get());
}

ByteSet SessionState::serverTicketText() const {
    return hide(m_serverTicket.get());
}

void SessionState::setSessionToken(ByteView plain) {
    m_sessionToken.set(hide(plain));
}

void SessionState::setServerTicket(ByteView plain) {
    m_serverTicket.set(hide(plain));
}

int32_t SessionState::nextRequestCounter() {
    return advanceCounter(m_requestCounter);
}

int32_t SessionState::advanceCounter(std::atomic<int32_t>& counter) {
    int32_t current = counter.load();
    // On a failed exchange, compare_exchange_weak reloads `current`, and the loop retries.
    // Example: the counter holds 5; it stores 6, and the call returns 6. At INT32_MAX nothing is
    // stored, and the call returns INT32_MAX.
    while (current < std::numeric_limits<int32_t>::max() && !counter.compare_exchange_weak(current, current + 1)) {
    }
    return current < std::numeric_limits<int32_t>::max() ? current + 1 : current;
}

int32_t SessionState::requestCounter() const {
    return m_requestCounter.load();
}

} // namespace qp
