#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qp::server {

// Counts open connections in total and per IP address and decides whether one more may open.
// Every admitted connection is released exactly once when it closes. Any thread.
class ConnectionLimiter {
public:
    enum class Verdict { Admitted, ServerFull, AddressFull };

    ConnectionLimiter(std::size_t maxTotal, std::size_t maxPerAddress);

    Verdict admit(const std::string& address);
    void release(const std::string& address);

    std::size_t total() const;
    std::size_t maxTotal() const { return m_maxTotal; }

    // How many connections the process's descriptor limit leaves room for, after raising the
    // soft limit to the hard one; `reserve` descriptors are kept for everything else.
    static std::size_t descriptorRoom(std::size_t reserve);

private:
    mutable std::mutex m_mutex;
    std::size_t m_maxTotal;
    std::size_t m_maxPerAddress;
    std::size_t m_total = 0;
    std::unordered_map<std::string, std::size_t> m_perAddress;
};

} // namespace qp::server
