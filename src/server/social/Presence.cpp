/*
 * Tracks who is in the world: one Person per id, reachable through at most one open Peer, listed
 * under that peer and placed as a Member in its place's vector. arrive, heard and reach keep these
 * indexes in step; lost schedules a departure after the grace, and departDue or sweep later call
 * leave, which removes the person from every index and announces it. Each Member points at its
 * Person and each Person holds the slot of its Member, so the two are always fixed up together.
 * Pushes seal their bytes once through LazyPush and hand them to each recipient's inlet or peer.
 */
#include "server/social/Presence.h"

#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"

#include <algorithm>

namespace qp::server {
namespace {

constexpr ByteView LEFT = "1";
constexpr ByteView ARRIVED = "2";

} // namespace

void Presence::arrive(int64_t id, ByteView name, ByteView race, const std::string& place,
                      const std::shared_ptr<Peer>& peer, Peer::Clock::time_point now) {
    auto [it, added] = m_people.try_emplace(id);
    Person& person = it->second;
    person.id = id;
    reach(person, peer);
    person.heard = now;
    if (peer && peer->isOpen()) {
        stopLeaving(id);
    }
    // Already in the same place: only the connection and time are refreshed, and name and race
    // stay as first given.
    if (!added && person.place == place) {
        return;
    }
    // A move: the old place hears that the person left before the new place hears that the person
    // arrived.
    if (!added) {
        announce(person, LEFT);
        unplace(person);
    }
    person.name = ByteSet(name);
    person.race = ByteSet(race);
    person.place = place;
    // this-> is needed because the parameter `place` hides the method.
    this->place(person);
    announce(person, ARRIVED);
    // m_departed gets false for a move between places, and true from leave for leaving the world.
    if (!added && m_departed) {
        m_departed(id, false);
    }
}

void Presence::leave(int64_t id) {
    const auto it = m_people.find(id);
    if (it == m_people.end()) {
        return;
    }
    // Unplace and unreach come before the Person is moved out, because memberOf matches a Member
    // by the Person's address.
    unplace(it->second);
    unreach(it->second);
    // The copy keeps name, race and place for the announcement after the entry is erased.
    const Person person = std::move(it->second);
    m_people.erase(it);
    stopLeaving(id);
    announce(person, LEFT);
    if (m_departed) {
        m_departed(id, true);
    }
}

void Presence::heard(int64_t id, const std::shared_ptr<Peer>& peer, Peer::Clock::time_point now) {
    // Unknown ids are ignored; heard never adds a person.
    if (const auto it = m_people.find(id); it != m_people.end()) {
        reach(it->second, peer);
        it->second.heard = now;
        if (peer && peer->isOpen()) {
            stopLeaving(id);
        }
    }
}

void Presence::reach(Person& person, const std::shared_ptr<Peer>& peer) {
    // A closed connection counts as none.
    Peer* const open = peer && peer->isOpen() ? peer.get() : nullptr;
    if (open != nullptr && open == person.reachable) {
        return; // heard again on the same connection
    }
    // The peer is kept even when closed, so lost can tell whether a newer open connection has
    // replaced it.
    person.peer = peer;
    // Both are null (no open connection before or now), so there is nothing to reindex.
    if (open == person.reachable) {
        return;
    }
    unreach(person);
    person.reachable = open;
    if (open != nullptr) {
        // Several ids may be listed under the same connection.
        m_byPeer.emplace(open, person.id);
        if (Member* member = memberOf(person)) {
            member->peer = open;
            member->inlet = open->pushInlet();
        }
    }
}

void Presence::unreach(Person& person) {
    if (person.reachable == nullptr) {
        return;
    }
    // Only this person's entry goes; other ids listed under the same connection stay.
    const auto [first, last] = m_byPeer.equal_range(person.reachable);
    for (auto it = first; it != last; ++it) {
        if (it->second == person.id) {
            m_byPeer.erase(it);
            break;
        }
    }
    person.reachable = nullptr;
    if (Member* member = memberOf(person)) {
        member->peer = nullptr;
        member->inlet = nullptr;
    }
}

void Presence::closed(const Peer& peer) {
    // The ids are copied first because unreach erases entries from the range being walked.
    std::vector<int64_t> ids;
    const auto [first, last] = m_byPeer.equal_range(&peer);
    for (auto it = first; it != last; ++it) {
        ids.push_back(it->second);
    }
    for (const int64_t id : ids) {
        if (const auto it = m_people.find(id); it != m_people.end()) {
            unreach(it->second);
        }
    }
    m_byPeer.erase(&peer); // none left unless one was listed without its person
}

void Presence::place(Person& person) {
    auto& members = m_byPlace[person.place];
    // The slot is the index the new Member gets; for example, in a place of two the newcomer gets
    // slot 2.
    person.slot = members.size();
    members.push_back(
        {person.id, person.reachable, person.reachable != nullptr ? person.reachable->pushInlet() : nullptr, &person});
}

Presence::Member* Presence::memberOf(const Person& person) {
    const auto here = m_byPlace.find(person.place);
    // The back pointer check turns away a slot that no longer belongs to this person.
    if (here == m_byPlace.end() || person.slot >= here->second.size() || here->second[person.slot].person != &person) {
        return nullptr; // not placed yet
    }
    return &here->second[person.slot];
}

void Presence::unplace(const Person& person) {
    if (memberOf(person) == nullptr) {
        return;
    }
    const auto here = m_byPlace.find(person.place);
    auto& members = here->second;
    // Swap-remove: [A,B,C] without A becomes [C,B], and C's slot is set to 0.
    if (person.slot + 1 != members.size()) {
        members[person.slot] = members.back();
        members[person.slot].person->slot = person.slot;
    }
    members.pop_back();
    // An empty place is erased, so at and countAt find nothing for it.
    if (members.empty()) {
        m_byPlace.erase(here);
    }
}

bool Presence::lost(int64_t id, const Peer& peer, Peer::Clock::time_point now) {
    const auto it = m_people.find(id);
    if (it == m_people.end()) {
        return false;
    }
    // The character may already speak through a newer connection (a reconnect before the old
    // one was noticed closed).
    if (const auto current = it->second.peer.lock(); current && current.get() != &peer && current->isOpen()) {
        return false;
    }
    // Any earlier schedule is dropped first, so each id has at most one entry in both leaving
    // indexes.
    stopLeaving(id);
    // The departure falls due at now + grace; arrive or heard on an open connection cancels it
    // through stopLeaving.
    m_leaving.emplace(id, now + m_grace);
    m_leavingByTime.emplace(now + m_grace, id);
    return true;
}

void Presence::stopLeaving(int64_t id) {
    if (const auto it = m_leaving.find(id); it != m_leaving.end()) {
        m_leavingByTime.erase({it->second, id});
        m_leaving.erase(it);
    }
}

std::optional<Peer::Clock::time_point> Presence::nextDeparture() const {
    if (m_leavingByTime.empty()) {
        return std::nullopt;
    }
    // The first entry of the time index is the earliest, which departDue relies on as well.
    return m_leavingByTime.begin()->first;
}

std::size_t Presence::departDue(Peer::Clock::time_point now) {
    std::vector<int64_t> gone;
    // Ids are gathered first because leave erases their entries from this index; the walk stops at
    // the first entry due after now.
    for (auto it = m_leavingByTime.begin(); it != m_leavingByTime.end() && it->first <= now; ++it) {
        gone.push_back(it->second);
    }
    for (const int64_t id : gone) {
        leave(id);
    }
    return gone.size();
}

std::size_t Presence::sweep(Peer::Clock::time_point now) {
    const std::size_t departed = departDue(now);
    std::vector<int64_t> gone;
    for (const auto& [id, person] : m_people) {
        if (m_leaving.count(id) != 0) {
            continue; // leaves when its grace is over
        }
        const auto peer = person.peer.lock();
        const bool open = peer && peer->isOpen();
        // The later of the person's own time and the connection's last read; with a closed
        // connection only the person's time counts.
        const auto last = open ? std::max(person.heard, peer->lastHeard()) : person.heard;
        // Strictly more than the window: a person last heard exactly m_window ago stays.
        if (now - last > m_window) {
            gone.push_back(id);
        }
    }
    for (const int64_t id : gone) {
        leave(id);
    }
    return departed + gone.size();
}

const Presence::Person* Presence::find(int64_t id) const {
    const auto it = m_people.find(id);
    return it == m_people.end() ? nullptr : &it->second;
}

std::vector<const Presence::Person*> Presence::at(const std::string& place) const {
    std::vector<const Person*> people;
    if (const auto here = m_byPlace.find(place); here != m_byPlace.end()) {
        people.reserve(here->second.size());
        for (const Member& member : here->second) {
            people.push_back(member.person);
        }
    }
    // Sorted by id because swap-removes scramble the order of the members.
    std::sort(people.begin(), people.end(), [](const Person* a, const Person* b) { return a->id < b->id; });
    return people;
}

std::size_t Presence::countAt(const std::string& place) const {
    const auto here = m_byPlace.find(place);
    return here == m_byPlace.end() ? 0 : here->second.size();
}

void Presence::announce(const Person& person, ByteView event) const {
    // The fields are the id, name, race, then 1 for left or 2 for arrived; the person themself is
    // excluded and the pace is Later.
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(decimal(person.id));
    fields.add(person.name);
    fields.add(person.race);
    fields.add(event);
    pushToPlace(person.place, "01", fields.build(), person.id, PushPace::Later);
}

namespace {

// A push sealed when its first recipient is found; every recipient shares the bytes.
class LazyPush {
public:
    LazyPush(ByteView code, ByteView data, int level) : m_code(code), m_data(data), m_level(level) {}

    // Null when it cannot be sealed.
    const SharedBytes* wire() {
        // Sealed at most once: a failure is remembered so later recipients do not retry it.
        if (!m_wire && !m_failed) {
            ByteSet sealed =
                envelope::seal(envelope::buildPlain(envelope::CLASS_PUSH, m_code, m_data, std::nullopt), m_level);
            // An empty result from seal counts as failure.
            m_failed = sealed.empty();
            if (!m_failed) {
                m_wire = std::make_shared<const ByteSet>(std::move(sealed));
            }
        }
        // The pointer points into this LazyPush and is valid only while it lives.
        return m_wire ? &m_wire : nullptr;
    }

private:
    ByteView m_code;
    ByteView m_data;
    int m_level;
    SharedBytes m_wire;
    bool m_failed = false;
};

} // namespace

void Presence::pushTo(int64_t id, ByteView code, ByteView data) const {
    // Nothing is sealed unless the person is reachable.
    if (const auto it = m_people.find(id); it != m_people.end() && it->second.reachable != nullptr) {
        LazyPush push(code, data, m_sealLevel);
        if (const SharedBytes* wire = push.wire()) {
            it->second.reachable->sendShared(*wire, PushPace::Soon);
        }
    }
}

void Presence::pushToPlace(const std::string& place, ByteView code, ByteView data, int64_t except,
                           PushPace pace) const {
    const auto here = m_byPlace.find(place);
    if (here == m_byPlace.end()) {
        return;
    }
    // Sealing waits for the first real recipient, so a place where no one else is reachable costs
    // no sealing.
    LazyPush push(code, data, m_sealLevel);
    const std::vector<Member>& members = here->second;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Prefetches the inlet eight members ahead; prefetch skips a null inlet.
        if (i + PushInlet::PREFETCH_AHEAD < members.size()) {
            PushInlet::prefetch(members[i + PushInlet::PREFETCH_AHEAD].inlet);
        }
        const Member& member = members[i];
        // Unreachable members and `except` are skipped.
        if (member.peer != nullptr && member.id != except) {
            const SharedBytes* wire = push.wire();
            if (wire == nullptr) {
                // If sealing failed no member can be sent anything, so the walk stops.
                return;
            }
            // The inlet path stays in the dense inlet memory; a peer without an inlet takes
            // sendShared.
            if (member.inlet != nullptr) {
                member.inlet->push(*wire, pace);
            } else {
                member.peer->sendShared(*wire, pace);
            }
        }
    }
}

void Presence::pushToAll(ByteView code, ByteView data) const {
    LazyPush push(code, data, m_sealLevel);
    // Every reachable person, in the order of the people map, at Soon pace.
    for (const auto& [id, person] : m_people) {
        if (person.reachable != nullptr) {
            const SharedBytes* wire = push.wire();
            if (wire == nullptr) {
                return;
            }
            person.reachable->sendShared(*wire, PushPace::Soon);
        }
    }
}

} // namespace qp::server
