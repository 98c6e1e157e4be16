/*
 * Counts open connections in total and per address under one mutex. admit() raises both counts
 * only when neither cap is reached, and release() lowers them. descriptorRoom() reads and raises
 * the process's descriptor limit on its own.
 */
#include "server/network/ConnectionLimiter.h"

#include <sys/resource.h>

namespace qp::server {

ConnectionLimiter::ConnectionLimiter(std::size_t maxTotal, std::size_t maxPerAddress)
    : m_maxTotal(maxTotal), m_maxPerAddress(maxPerAddress) {}

ConnectionLimiter::Verdict ConnectionLimiter::admit(const std::string& address) {
    std::lock_guard lock(m_mutex);
    // The total is checked before the address, so a full server answers ServerFull even to an
    // address at its cap. A refusal changes no count.
    if (m_total >= m_maxTotal) {
        return Verdict::ServerFull;
    }
    const auto found = m_perAddress.find(address);
    const std::size_t fromAddress = found == m_perAddress.end() ? 0 : found->second;
    if (fromAddress >= m_maxPerAddress) {
        return Verdict::AddressFull;
    }
    m_perAddress[address] = fromAddress + 1;
    ++m_total;
    return Verdict::Admitted;
}

void ConnectionLimiter::release(const std::string& address) {
    std::lock_guard lock(m_mutex);
    const auto found = m_perAddress.find(address);
    // An address not counted is ignored, so an extra release leaves m_total as it was.
    if (found == m_perAddress.end() || found->second == 0) {
        return;
    }
    if (--found->second == 0) {
        // An address with no open connections leaves the map, which holds only addresses in use.
        m_perAddress.erase(found);
    }
    --m_total;
}

std::size_t ConnectionLimiter::total() const {
    std::lock_guard lock(m_mutex);
    return m_total;
}

std::size_t ConnectionLimiter::descriptorRoom(std::size_t reserve) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return SIZE_MAX;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY) {
        return SIZE_MAX;
    }
    const auto soft = static_cast<std::size_t>(limit.rlim_cur);
    // For example, a soft limit of 1024 with reserve 24 gives 1000. A reserve at or above the
    // limit gives 0.
    return soft > reserve ? soft - reserve : 0;
}

} // namespace qp::server
