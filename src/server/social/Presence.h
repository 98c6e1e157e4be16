#pragma once

#include "server/session/Peer.h"
#include "text/ByteSet.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qp::server {

// Who is where: the characters in the world, indexed by place, each with the connection it was
// last heard on. Entering, moving and leaving push DF0002 "01" (id, name, race, event: 2 arrived,
// 1 left) to every other character at the place; a push is sealed once and the same bytes go to
// each connection. A character is listed at most once. A character leaves when its connection
// closed `grace` ago and it has not spoken through another one since, or when it has been silent
// for the window. Used on the server's thread.
//
// A push to a place walks a flat list of that place's people with the plain address of each
// one's connection and its PushInlet: no lookup, no reference count touched per recipient, and
// the connections' own memory not read. The address is kept
// only while the connection is open as the world sees it: the server calls `closed` for every
// connection that closes, on this thread and before the connection's last reference goes.
class Presence {
public:
    struct Person {
        int64_t id = 0;
        ByteSet name;
        ByteSet race;
        std::string place;
        std::weak_ptr<Peer> peer;
        Peer::Clock::time_point heard;
        // `peer` while it is open (nothing once `closed` was called for it), and where the
        // person stands in its place's list.
        Peer* reachable = nullptr;
        std::size_t slot = 0;
    };

    // A character counts as gone once its connection has been silent for `window`, or `grace`
    // after its connection closed. `sealLevel`: the zlib level of the pushes.
    Presence(std::chrono::milliseconds window, std::chrono::milliseconds grace, int sealLevel)
        : m_window(window), m_grace(grace), m_sealLevel(sealLevel) {}

    // Puts the character at `place` (entering the world or moving); the old place hears it
    // leave, the new one arrive. Nothing is pushed when it is there already.
    void arrive(int64_t id, ByteView name, ByteView race, const std::string& place, const std::shared_ptr<Peer>& peer,
                Peer::Clock::time_point now = Peer::Clock::now());
    void leave(int64_t id);
    // Called with a character's id after it has left its place, once the others were told:
    // `leftWorld` when it left the world, false when it moved elsewhere.
    void onDeparture(std::function<void(int64_t id, bool leftWorld)> listener) { m_departed = std::move(listener); }
    // The character spoke through `peer` (any request): it is still here, and pushes go there.
    void heard(int64_t id, const std::shared_ptr<Peer>& peer, Peer::Clock::time_point now = Peer::Clock::now());
    // The connection `peer` is closed: pushes no longer go there. Called for every connection
    // that closes, before its last reference is let go.
    void closed(const Peer& peer);
    // The connection `peer` closed. If the character speaks through it, the character leaves
    // `grace` from now unless it is heard through another connection before. False when the
    // character was not here or speaks through another connection.
    bool lost(int64_t id, const Peer& peer, Peer::Clock::time_point now = Peer::Clock::now());
    // When the next character whose connection closed is due to leave; nothing when none is.
    std::optional<Peer::Clock::time_point> nextDeparture() const;
    // Characters whose grace after a closed connection is over, or whose connection is closed or
    // silent past the window, leave. Returns how many.
    std::size_t sweep(Peer::Clock::time_point now = Peer::Clock::now());
    // Only the characters whose grace after a closed connection is over leave (no walk over
    // everyone). Returns how many.
    std::size_t departDue(Peer::Clock::time_point now = Peer::Clock::now());

    const Person* find(int64_t id) const;
    // The characters at `place`, by id.
    std::vector<const Person*> at(const std::string& place) const;
    std::size_t countAt(const std::string& place) const;
    std::size_t size() const { return m_people.size(); }

    // DF0002 pushes: to one character, to everyone at a place but `except`, to everyone. Who
    // came and went at a place goes at PushPace::Later.
    void pushTo(int64_t id, ByteView code, ByteView data) const;
    void pushToPlace(const std::string& place, ByteView code, ByteView data, int64_t except = 0,
                     PushPace pace = PushPace::Soon) const;
    void pushToAll(ByteView code, ByteView data) const;

private:
    // One of the people at a place, with the connection its pushes go to (null: none open) and
    // that connection's way in for them (null: pushes go through the peer). The id and the
    // addresses copy the person's, so that a push reads this list and the inlets alone.
    struct Member {
        int64_t id;
        Peer* peer;
        PushInlet* inlet;
        Person* person;
    };

    void announce(const Person& person, ByteView event) const;
    // `person` speaks through `peer` from now on.
    void reach(Person& person, const std::shared_ptr<Peer>& peer);
    void unreach(Person& person);
    void place(Person& person);
    void unplace(const Person& person);
    // Where `person` stands in its place's list; nothing before it is placed.
    Member* memberOf(const Person& person);

    std::chrono::milliseconds m_window;
    std::chrono::milliseconds m_grace;
    int m_sealLevel;
    std::function<void(int64_t, bool)> m_departed;
    std::unordered_map<int64_t, Person> m_people;
    // No longer leaving (it came back, or it left).
    void stopLeaving(int64_t id);

    // Characters whose connection closed, with the time they leave, by id and by time (a
    // thousand connections lost at once must not cost a walk over all of them each).
    std::unordered_map<int64_t, Peer::Clock::time_point> m_leaving;
    std::set<std::pair<Peer::Clock::time_point, int64_t>> m_leavingByTime;
    // The people at each place (in no order), pointing into m_people (whose entries do not move).
    std::unordered_map<std::string, std::vector<Member>> m_byPlace;
    // Who speaks through each open connection (more than one when a connection changed
    // characters).
    std::unordered_multimap<const Peer*, int64_t> m_byPeer;
};

} // namespace qp::server
