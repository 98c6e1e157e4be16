#include "app/SessionState.h"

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
    return m_requestCounter.fetch_add(1) + 1;
}

int32_t SessionState::requestCounter() const {
    return m_requestCounter.load();
}

} // namespace qp
