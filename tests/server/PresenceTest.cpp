/*
 * Tests Presence on its own, without a server, using QuietPeer connections whose open flag the
 * test sets and which only count shared pushes. The first test passes explicit time points to
 * lost, heard, departDue and sweep, then checks when and in what order characters depart after
 * their connections close. The second moves people between places, closes and replaces
 * connections, and uses the push counts to see exactly whom pushToPlace reaches.
 */
#include "server/social/Presence.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qp::server {
namespace {

using namespace std::chrono_literals;
using Clock = Peer::Clock;

// Only sendShared leaves a trace, so pushes counts the place pushes this peer received; lastHeard
// returns the current time, so every time-based step in these tests comes from the time points
// passed in.
class QuietPeer : public Peer {
public:
    void send(ByteView, ByteView, ByteView) override {}
    void sendShared(const SharedBytes&, PushPace) override { ++pushes; }
    bool isOpen() const override { return open; }
    void closeAfterSending() override { open = false; }
    Clock::time_point lastHeard() const override { return Clock::now(); }
    void beginRequest() override {}
    void endRequest() override {}
    bool open = true;
    int pushes = 0;
};

// Characters whose connections closed leave in the order their grace ends, each when its time
// comes; one heard again through a new connection stays; losing a connection again restarts its
// grace.
TEST(Presence, ClosedConnectionsLeaveWhenTheirGraceEnds) {
    // The expectations below count a grace of 10 s from each loss: a connection lost at t0 gives
    // nextDeparture t0+10s.
    Presence presence(1h, 10s, 1);
    const auto t0 = Clock::now();
    std::vector<std::shared_ptr<QuietPeer>> peers;
    for (int64_t id = 1; id <= 4; ++id) {
        peers.push_back(std::make_shared<QuietPeer>());
        presence.arrive(id, "name", "race", "place", peers.back(), t0);
    }
    std::vector<int64_t> departed;
    // Every departure here is expected to report leftWorld true; the ids are collected to check
    // the order.
    presence.onDeparture([&](int64_t id, bool leftWorld) {
        EXPECT_TRUE(leftWorld);
        departed.push_back(id);
    });
    // Nobody has lost a connection yet, so no departure is scheduled.
    EXPECT_FALSE(presence.nextDeparture());

    for (int64_t id : {3, 1, 2, 4}) {
        peers[static_cast<std::size_t>(id - 1)]->open = false;
    }
    // Losses are staggered one second apart in the order 3, 1, 2, 4, so the departures fall due at
    // 10, 11, 12 and 13 s; the earliest is 3's, at t0+10s.
    EXPECT_TRUE(presence.lost(3, *peers[2], t0));
    EXPECT_TRUE(presence.lost(1, *peers[0], t0 + 1s));
    EXPECT_TRUE(presence.lost(2, *peers[1], t0 + 2s));
    EXPECT_TRUE(presence.lost(4, *peers[3], t0 + 3s));
    EXPECT_EQ(presence.nextDeparture(), t0 + 10s);

    // 2 comes back on a new connection; 4 loses its connection again later.
    auto again = std::make_shared<QuietPeer>();
    // Being heard on a new connection cancels 2's pending departure, which was due at t0+12s.
    presence.heard(2, again, t0 + 4s);
    // 4 loses its connection a second time at t0+5s, which moves its departure from t0+13s to
    // t0+15s.
    EXPECT_TRUE(presence.lost(4, *peers[3], t0 + 5s));

    EXPECT_EQ(presence.departDue(t0 + 9s), 0u);
    // At 11 s, 3 (due at 10 s) and 1 (due at exactly 11 s) depart, in due order, so a due time
    // equal to now counts; 2 was heard again and 4's due time moved.
    EXPECT_EQ(presence.departDue(t0 + 11s), 2u);
    EXPECT_EQ(departed, (std::vector<int64_t>{3, 1}));
    EXPECT_EQ(presence.nextDeparture(), t0 + 15s); // 4's second grace
    EXPECT_EQ(presence.departDue(t0 + 14s), 0u);
    // sweep also removes those due: 4, due at 15 s, goes at 16 s.
    EXPECT_EQ(presence.sweep(t0 + 16s), 1u);
    EXPECT_EQ(departed, (std::vector<int64_t>{3, 1, 4}));
    EXPECT_FALSE(presence.nextDeparture());
    EXPECT_NE(presence.find(2), nullptr);
    EXPECT_EQ(presence.size(), 1u);
}

// A push to a place reaches exactly the open connections of the people there, through moves
// (which reorder a place's list), a closed connection, a new connection and a departure.
TEST(Presence, PushesToAPlaceReachThePeopleThereOnTheirOpenConnections) {
    Presence presence(1h, 10s, 1);
    // Indexed by id, so slot 0 stays null and the loops start at 1.
    std::vector<std::shared_ptr<QuietPeer>> peers; // peers[id]
    peers.push_back(nullptr);
    for (int64_t id = 1; id <= 5; ++id) {
        peers.push_back(std::make_shared<QuietPeer>());
        presence.arrive(id, "name", "race", "A", peers.back());
    }
    // Snapshots every push count, pushes once to the place, and returns in id order the ids whose
    // count changed, failing if any changed by more than one.
    const auto reached = [&](const std::string& place) {
        std::vector<int> before;
        for (const auto& peer : peers) {
            before.push_back(peer ? peer->pushes : 0);
        }
        presence.pushToPlace(place, "02", "line");
        std::vector<int64_t> ids;
        for (std::size_t id = 1; id < peers.size(); ++id) {
            if (peers[id]->pushes != before[id]) {
                EXPECT_EQ(peers[id]->pushes, before[id] + 1) << "pushed twice to " << id;
                ids.push_back(static_cast<int64_t>(id));
            }
        }
        return ids;
    };
    const auto ids = [](const std::vector<const Presence::Person*>& people) {
        std::vector<int64_t> out;
        for (const auto* person : people) {
            out.push_back(person->id);
        }
        return out;
    };

    // Arriving again with a new place moves 2 and 4 from A to B.
    presence.arrive(2, "name", "race", "B", peers[2]);
    presence.arrive(4, "name", "race", "B", peers[4]);
    EXPECT_EQ(reached("A"), (std::vector<int64_t>{1, 3, 5}));
    EXPECT_EQ(reached("B"), (std::vector<int64_t>{2, 4}));

    peers[3]->open = false;
    // Closing 3's connection stops pushes to it, but 3 stays listed at A while its grace runs.
    presence.closed(*peers[3]);
    EXPECT_EQ(reached("A"), (std::vector<int64_t>{1, 5}));
    EXPECT_EQ(ids(presence.at("A")), (std::vector<int64_t>{1, 3, 5})); // still there, in its grace

    peers[3] = std::make_shared<QuietPeer>(); // 3 comes back on a new connection
    // Hearing 3 on a new connection makes pushes go to that connection; leave(1) removes 1 at
    // once, with no grace.
    presence.heard(3, peers[3]);
    presence.leave(1);
    EXPECT_EQ(reached("A"), (std::vector<int64_t>{3, 5}));
    EXPECT_EQ(ids(presence.at("A")), (std::vector<int64_t>{3, 5}));
    EXPECT_EQ(ids(presence.at("B")), (std::vector<int64_t>{2, 4}));

    presence.arrive(5, "name", "race", "B", peers[5]);
    presence.arrive(3, "name", "race", "B", peers[3]);
    EXPECT_EQ(reached("A"), (std::vector<int64_t>{}));
    EXPECT_EQ(reached("B"), (std::vector<int64_t>{2, 3, 4, 5}));
    // at lists B as 2, 3, 4, 5 even though they arrived in the order 2, 4, 5, 3.
    EXPECT_EQ(ids(presence.at("B")), (std::vector<int64_t>{2, 3, 4, 5}));
    EXPECT_TRUE(presence.at("A").empty());
    EXPECT_EQ(presence.countAt("A"), 0u);
    EXPECT_EQ(presence.countAt("B"), 4u);
}

} // namespace
} // namespace qp::server
