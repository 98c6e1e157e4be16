#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace qp::server {

// Bounds the password hashes in hand (waiting for their turn or being computed), per
// connection, per address and in total, so junk attempts cannot queue up in front of an honest
// login: beyond a limit the request is refused at once.
class HashBudget {
public:
    struct Limits {
        int perConnection = 2;
        int perAddress = 4;
        int total = 32;
    };

    explicit HashBudget(Limits limits);

    // A place for one hash, given back when the last copy of it is dropped; empty when a limit
    // is reached. `connection` only identifies the connection.
    std::shared_ptr<void> take(const void* connection, const std::string& address);

    int inHand() const { return m_state->total; }

private:
    struct State {
        Limits limits;
        int total = 0;
        std::map<const void*, int> byConnection;
        std::map<std::string, int> byAddress;
    };
    std::shared_ptr<State> m_state;
};

} // namespace qp::server
