#pragma once

#include <cstddef>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <vector>

struct io_uring;

namespace qp::server {

// A run of gathered writes or reads on many sockets, handed to the kernel in one system call
// (io_uring) instead of one each. On this kind of machine a system call's way in and out costs
// about a microsecond, a seventh of what a small loopback write costs the writer, and a crowd's
// writes come in runs of dozens. Each call goes as far as its socket allows at once
// (MSG_DONTWAIT): a full socket (or an empty one, for a read) answers -EAGAIN, never a wait.
// Where the kernel refuses io_uring (too old, or a sandbox that forbids it) or it is not wanted,
// the run is plain sendmsg and recvmsg calls, one after the other, with the same results.
//
// One thread only: the ring belongs to the thread that starts it.
class SocketBatch {
public:
    enum class Call : unsigned char { Send, Receive };

    explicit SocketBatch(bool wanted, unsigned capacity = 64);
    ~SocketBatch();
    SocketBatch(const SocketBatch&) = delete;
    SocketBatch& operator=(const SocketBatch&) = delete;

    // Makes the ring, on the thread that is to use it (else the first run does); true when the
    // runs are batched.
    bool start();
    bool batched() const { return m_ring != nullptr; }
    // Why the runs go one call at a time (empty while batched or not tried yet).
    const std::string& whyNot() const { return m_whyNot; }

    // A sendmsg or recvmsg of `message` on `fd`; `message` and what it points to stay as they are
    // until the run. Any number in one run (the ring takes `capacity` at a time).
    void add(int fd, const msghdr* message, Call call = Call::Send);
    std::size_t size() const { return m_calls.size(); }
    // Makes every call added and forgets them; the results in the order added: the bytes sent or
    // received (0: the peer closed, for a read), or -errno.
    const std::vector<ssize_t>& run();

private:
    void runOneByOne();
    bool runBatched(std::size_t& from);
    void drop(int error);

    struct Pending {
        int fd;
        Call call;
        const msghdr* message;
    };
    bool m_wanted;
    bool m_tried = false;
    unsigned m_capacity;
    io_uring* m_ring = nullptr;
    std::string m_whyNot;
    std::vector<Pending> m_calls;
    std::vector<ssize_t> m_results;
};

} // namespace qp::server
