#pragma once

#include "text/ByteSet.h"

#include <memory>

namespace qp::server {

class Peer;

// The one reply a request gets, with the request's class and code. Counts as a request in
// hand on its connection from creation until it is sent or dropped.
class Reply {
public:
    Reply(std::shared_ptr<Peer> peer, ByteView cls, ByteView code);
    ~Reply();

    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    // Sends the data; later calls do nothing.
    void send(ByteView data);
    bool sent() const { return m_sent; }

private:
    std::shared_ptr<Peer> m_peer;
    ByteSet m_cls;
    ByteSet m_code;
    bool m_sent = false;
};

using ReplyPtr = std::shared_ptr<Reply>;

} // namespace qp::server
