#pragma once

#include "server/session/Peer.h"

#include <cstdint>

namespace qp::server {

// One message's sealed bytes as the connections of one network thread share them: the world's
// buffer held once, and how many of that thread's connections still have it queued. Only that
// thread counts (a plain integer, no atomic); the last connection to let go deletes it.
class LoopBytes {
public:
    // Held once by its maker until it has handed the bytes out (let go with release()).
    static LoopBytes* hold(SharedBytes bytes) { return new LoopBytes(std::move(bytes)); }

    const ByteSet& bytes() const { return *m_bytes; }
    void retain() { ++m_users; }
    void release() {
        if (--m_users == 0) {
            delete this;
        }
    }

private:
    explicit LoopBytes(SharedBytes bytes) : m_bytes(std::move(bytes)) {}
    ~LoopBytes() = default;

    SharedBytes m_bytes;
    uint32_t m_users = 1;
};

} // namespace qp::server
