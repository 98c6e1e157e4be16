#include "server/network/OutputAccount.h"

#include "server/log/LogThrottle.h"
#include "server/network/Connection.h"
#include "server/network/NetLoop.h"

#include <memory_resource>
#include <new>

namespace qp::server {
namespace {

LogThrottle g_outputCapLog;

// Blocks of one size, handed out one after another from chunks. Never destroyed: a connection
// let go while the process exits still gives its account back.
std::pmr::memory_resource& accounts() {
    static auto* pool = new std::pmr::synchronized_pool_resource;
    return *pool;
}

} // namespace

OutputAccount::Owner OutputAccount::make(Connection& connection, NetLoop& loop, std::size_t cap) {
    void* at = accounts().allocate(sizeof(OutputAccount), alignof(OutputAccount));
    return Owner(new (at) OutputAccount(connection, loop, cap));
}

void OutputAccount::Deleter::operator()(OutputAccount* account) const {
    account->~OutputAccount();
    accounts().deallocate(account, sizeof(OutputAccount), alignof(OutputAccount));
}

void OutputAccount::push(const SharedBytes& wire, PushPace pace) {
    // Not asked whether the connection is open: that is its memory. One that closed and that the
    // world has not heard of yet takes nothing (Connection::takeShared).
    const std::size_t bytes = NetLoop::Delivery::charge(wire->size());
    if (mayAsk(bytes)) {
        m_loop.fromWorldShared(m_connection, wire, bytes, pace);
    }
}

bool OutputAccount::mayAsk(std::size_t bytes) {
    if (m_dropped) {
        return false;
    }
    m_asked += bytes;
    if (m_asked - m_doneSeen <= m_cap) {
        return true; // what waits is no more than this (the loop's count only grows)
    }
    m_doneSeen = m_connection.outputDone();
    if (m_asked - m_doneSeen <= m_cap) {
        return true;
    }
    m_dropped = true;
    if (m_connection.isOpen()) {
        g_outputCapLog.warn(
            "connection {}: more than {} bytes of output waiting for a reader that does not read, closed",
            m_connection.address(), m_cap);
        m_loop.fromWorld({m_connection.shared_from_this(), NetLoop::Delivery::Op::Drop, {}, {}, {}});
    }
    return false;
}

} // namespace qp::server
