#include "server/social/Presence.h"

#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"

#include <algorithm>
#include <type_traits>

namespace qp::server {
namespace {

constexpr ByteView LEFT = "1";
constexpr ByteView ARRIVED = "2";

} // namespace

void Presence::arrive(int64_t id, ByteView name, ByteView race, const std::string& place,
                      const std::shared_ptr<Peer>& peer, Peer::Clock::time_point now) {
    auto [it, added] = m_people.try_emplace(id);
    Person& person = it->second;
    person.peer = peer;
    person.heard = now;
    if (peer && peer->isOpen()) {
        stopLeaving(id);
    }
    if (!added && person.place == place) {
        return;
    }
    if (!added) {
        announce(person, LEFT);
        m_byPlace[person.place].erase(id);
        if (m_byPlace[person.place].empty()) {
            m_byPlace.erase(person.place);
        }
    }
    person.id = id;
    person.name = ByteSet(name);
    person.race = ByteSet(race);
    person.place = place;
    m_byPlace[place].emplace(id, &person);
    announce(person, ARRIVED);
    if (!added && m_departed) {
        m_departed(id, false);
    }
}

void Presence::leave(int64_t id) {
    const auto it = m_people.find(id);
    if (it == m_people.end()) {
        return;
    }
    const Person person = std::move(it->second);
    m_people.erase(it);
    stopLeaving(id);
    if (auto here = m_byPlace.find(person.place); here != m_byPlace.end()) {
        here->second.erase(id);
        if (here->second.empty()) {
            m_byPlace.erase(here);
        }
    }
    announce(person, LEFT);
    if (m_departed) {
        m_departed(id, true);
    }
}

void Presence::heard(int64_t id, const std::shared_ptr<Peer>& peer, Peer::Clock::time_point now) {
    if (const auto it = m_people.find(id); it != m_people.end()) {
        it->second.peer = peer;
        it->second.heard = now;
        if (peer && peer->isOpen()) {
            stopLeaving(id);
        }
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
    stopLeaving(id);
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
    return m_leavingByTime.begin()->first;
}

std::size_t Presence::departDue(Peer::Clock::time_point now) {
    std::vector<int64_t> gone;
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
        const auto last = open ? std::max(person.heard, peer->lastHeard()) : person.heard;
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
        for (const auto& [id, person] : here->second) {
            people.push_back(person);
        }
    }
    return people;
}

void Presence::announce(const Person& person, ByteView event) const {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(decimal(person.id));
    fields.add(person.name);
    fields.add(person.race);
    fields.add(event);
    pushToPlace(person.place, "01", fields.build(), person.id);
}

// `people`: pairs of id and the person (a Person or a pointer to one).
template <typename People>
void Presence::pushSealed(const People& people, ByteView code, ByteView data, int64_t except) const {
    SharedBytes wire; // sealed once, when the first recipient is found; every recipient shares it
    for (const auto& [id, entry] : people) {
        const Person* person;
        if constexpr (std::is_pointer_v<std::decay_t<decltype(entry)>>) {
            person = entry;
        } else {
            person = &entry;
        }
        if (id == except) {
            continue;
        }
        auto peer = person->peer.lock();
        if (!peer || !peer->isOpen()) {
            continue;
        }
        if (!wire) {
            ByteSet sealed =
                envelope::seal(envelope::buildPlain(envelope::CLASS_PUSH, code, data, std::nullopt), m_sealLevel);
            if (sealed.empty()) {
                return;
            }
            wire = std::make_shared<const ByteSet>(std::move(sealed));
        }
        peer->sendShared(wire);
    }
}

void Presence::pushTo(int64_t id, ByteView code, ByteView data) const {
    if (const auto it = m_people.find(id); it != m_people.end()) {
        const std::pair<int64_t, const Person*> one[] = {{id, &it->second}};
        pushSealed(one, code, data, 0);
    }
}

void Presence::pushToPlace(const std::string& place, ByteView code, ByteView data, int64_t except) const {
    if (const auto here = m_byPlace.find(place); here != m_byPlace.end()) {
        pushSealed(here->second, code, data, except);
    }
}

void Presence::pushToAll(ByteView code, ByteView data) const {
    pushSealed(m_people, code, data, 0);
}

} // namespace qp::server
