#pragma once

#include "Ledger.h"
#include "RecordingPeer.h"
#include "text/ByteSet.h"

#include <asio/io_context.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace qp::server {
class Database;
class PasswordHasher;
struct World;
} // namespace qp::server

namespace qp::fuzz {

// The server's request path in one process, without sockets: the router and every handler over
// an in-memory store and the built-in world, on a clock the caller turns. Two players stand at
// the start place, registered, logged in, with characters and a backpack of every item kind.
// Each run starts from that state again (store, sessions, presence, trades, meditations).
class GameUnderTest {
public:
    static constexpr int PLAYERS = 2;

    static GameUnderTest& instance();
    ~GameUnderTest();

    void beginRun();
    void endRun();

    // Routes one message of `player` (DF0001 or DF0002 with the player's ticket and a fresh
    // counter) and serves until nothing is left in hand. The reply's data, when one came.
    std::optional<ByteSet> send(int player, ByteView cls, ByteView code, ByteView data);
    void advanceClock(int64_t seconds) { m_now += seconds; }
    int64_t now() const { return m_now; }
    const ByteSet& playerIdText(int player) const { return m_ids[player]; }
    Ledger ledger();

private:
    struct Run;

    GameUnderTest();
    void setUp();
    std::unique_ptr<Run> newRun(std::unique_ptr<server::Database> database);
    void serve();

    asio::io_context m_io{1};
    std::unique_ptr<server::World> m_world;
    std::unique_ptr<server::PasswordHasher> m_hasher;
    std::unique_ptr<server::Database> m_start; // the store every run starts from
    std::unique_ptr<Run> m_run;
    std::array<std::shared_ptr<RecordingPeer>, PLAYERS> m_peers;
    std::array<ByteSet, PLAYERS> m_tickets;
    std::array<ByteSet, PLAYERS> m_ids;
    int64_t m_counter = 0;
    int64_t m_startCounter = 0;
    int64_t m_startTime = 0;
    int64_t m_now = 0;
};

} // namespace qp::fuzz
