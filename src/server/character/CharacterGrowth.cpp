/*
 * Settles stored characters lazily from timestamps kept on them. settle brings cultivation, then
 * life, up to `now`. gain adds play-earned cultivation under the realm cap, and markPresence
 * settles before extending the online window. Fractions of a cultivation point carry over in
 * cultivationRest.
 */
#include "server/character/CharacterGrowth.h"

#include <algorithm>
#include <cstdint>

namespace qp::server::characterGrowth {
namespace {

// Rates are per minute and in percent: one point of cultivation is this many units.
constexpr int64_t UNITS_PER_POINT = 60 * 100;

// Clamps from above only, for a long stretch multiplied by a high rate.
int64_t clampToInt64(__int128 value) {
    constexpr __int128 limit = static_cast<__int128>(INT64_MAX);
    return static_cast<int64_t>(std::min(value, limit));
}

void growCultivation(const World& world, StoredCharacter& c, int64_t now) {
    const int64_t cap = cultivationCap(world, c);
    const int64_t onlineUntil = std::min(now, c.seenAt + world.cultivation.presenceSeconds);
    if (c.cultivation >= cap) {
        c.cultivation = cap;
        c.cultivationRest = 0;
    } else if (onlineUntil > c.cultivationAt) {
        const int64_t mind = total(world, c)[Attributes::MIND];
        // Example: perOnlineMinute 1, mindBonusPercent 10 and 心境 5 give 150 units a second. Then
        // 120 seconds make 18000 units, which is 3 points with rest 0.
        const __int128 ratePerMinute = static_cast<__int128>(world.cultivation.perOnlineMinute) *
                                       (100 + world.cultivation.mindBonusPercent * mind);
        const __int128 units = static_cast<__int128>(onlineUntil - c.cultivationAt) * ratePerMinute + c.cultivationRest;
        const int64_t gained = clampToInt64(units / UNITS_PER_POINT);
        c.cultivationRest = static_cast<int64_t>(units % UNITS_PER_POINT);
        // Compared with the room left rather than added, so the sum cannot overflow.
        if (gained >= cap - c.cultivation) {
            c.cultivation = cap;
            c.cultivationRest = 0;
        } else {
            c.cultivation += gained;
        }
    }
    // Moved to now even when nothing was gained, so offline time past the presence window is never
    // counted later.
    c.cultivationAt = std::max(c.cultivationAt, now);
}

void regenerateLife(const World& world, StoredCharacter& c, int64_t now) {
    const int64_t max = maxLife(world, c);
    if (c.life >= max) {
        c.life = max;
        c.lifeAt = std::max(c.lifeAt, now);
        return;
    }
    if (now <= c.lifeAt) {
        return;
    }
    // Example: 2 a minute over 45 seconds gives 90/60 = 1 point; the leftover half point is
    // dropped when lifeAt moves to now.
    const __int128 gained = static_cast<__int128>(now - c.lifeAt) * world.character.lifeRegenPerMinute / 60;
    if (gained <= 0) {
        return; // less than a point so far: keep counting from the same moment
    }
    c.life = gained >= max - c.life ? max : c.life + static_cast<int64_t>(gained);
    c.lifeAt = now;
}

} // namespace

Attributes total(const World& world, const StoredCharacter& c) {
    const World::Race* race = world.findRace(c.race);
    return race ? c.allocated.plus(race->innate) : c.allocated;
}

int64_t maxLife(const World& world, const StoredCharacter& c) {
    return world.maxLife(total(world, c));
}

int64_t cultivationCap(const World& world, const StoredCharacter& c) {
    return world.realm(c.realm).cultivationCap;
}

void settle(const World& world, StoredCharacter& c, int64_t now) {
    growCultivation(world, c, now);
    regenerateLife(world, c, now);
}

int64_t gain(const World& world, StoredCharacter& c, int64_t amount) {
    // Room is 0 above the cap, and a negative amount adds nothing.
    const int64_t room = std::max<int64_t>(0, cultivationCap(world, c) - c.cultivation);
    const int64_t added = std::clamp<int64_t>(amount, 0, room);
    c.cultivation += added;
    return added;
}

void markPresence(const World& world, StoredCharacter& c, int64_t now) {
    // Settling before seenAt moves measures the stretch just ended against the old presence
    // window.
    settle(world, c, now);
    c.seenAt = std::max(c.seenAt, now);
}

} // namespace qp::server::characterGrowth
