/*
 * Shared helpers for technique and great-dao requests: reading a character with its cultivation
 * settled up to a moment, spending that cultivation and storing it, reading comprehension from the
 * character's total attributes, listing or checking the insight kinds in the backpack, and parsing
 * and joining request fields. A caller first takes the character from settled, so that spend and
 * comprehension work on growth brought up to `now`. spend writes through the character store and
 * throws when the save fails. roll draws from libsodium and, below 100, gives false whenever
 * sodium is not ready.
 */
#include "server/cultivation/CultivationWork.h"

#include "protocol/Separators.h"
#include "server/character/CharacterGrowth.h"
#include "server/security/Sodium.h"
#include "server/store/Stores.h"
#include "text/Number.h"
#include "text/Split.h"

#include <sodium.h>

namespace qp::server::cultivationWork {
namespace {

// Eighteen decimal digits always fit in int64_t, whose maximum has nineteen, so positive and
// amount parse without overflow.
constexpr std::size_t MAX_DIGITS = 18;

} // namespace

std::optional<StoredCharacter> settled(Stores& stores, const World& world, int64_t playerId, int64_t now) {
    auto character = stores.characters.find(playerId);
    if (character) {
        // Settling changes only this character in memory; settled itself writes nothing to the
        // stores, so a caller that changes it stores it, as spend does.
        characterGrowth::settle(world, *character, now);
    }
    return character;
}

bool spend(Stores& stores, StoredCharacter& character, int64_t amount) {
    // A negative amount is refused so that it cannot add cultivation; spending exactly what the
    // character has is allowed and leaves 0.
    if (amount < 0 || character.cultivation < amount) {
        return false;
    }
    character.cultivation -= amount;
    // A failed save throws instead of returning false, so false means only "not enough"; the
    // character in memory is already reduced by then.
    if (!stores.characters.saveGrowth(character)) {
        throw std::runtime_error("cultivation: the character could not be saved");
    }
    return true;
}

int64_t comprehension(const World& world, const StoredCharacter& character) {
    return characterGrowth::total(world, character)[Attributes::COMPREHENSION];
}

ByteSet insightList(Stores& stores, const ItemCatalog& items, int64_t playerId, int64_t type) {
    std::vector<ByteSet> entries;
    // One entry per stack: two stacks of one kind list it twice, and stacks of kinds the catalog
    // does not find are left out.
    for (const Stack& stack : stores.backpacks.list(playerId)) {
        const ItemCatalog::Kind* kind = items.findKind(stack.item);
        if (kind && kind->type == type) {
            entries.push_back(decimal(kind->id) + ByteSet(separators::YUAN_SEPARATOR) + kind->name);
        }
    }
    return joined(entries, separators::STAR_SEPARATOR);
}

bool isInsight(const ItemCatalog& items, int64_t item, int64_t type) {
    const ItemCatalog::Kind* kind = items.findKind(item);
    return kind && kind->type == type;
}

ByteSet withKind(ByteView kinds, int64_t item) {
    const ByteSet id = decimal(item);
    // The whole decimal id is compared, so 60 is not found inside 601; e.g. "601,602" with 602
    // comes back unchanged, with 603 it becomes "601,602,603".
    for (const ByteSet& each : splitBytes(kinds, ",")) {
        if (each == id) {
            return ByteSet(kinds);
        }
    }
    return kinds.empty() ? id : ByteSet(kinds) + "," + id;
}

std::vector<ByteSet> fields(ByteView data, ByteView separator) {
    return splitText(data, separator);
}

int64_t positive(ByteView field) {
    // Plain digits only: "-5", "+5" and "0" give 0, as does anything longer than 18 digits.
    return isDigits(field) && field.size() <= MAX_DIGITS ? toInt64(field) : 0;
}

std::optional<int64_t> amount(ByteView field) {
    // Only one leading '-' is taken off: "-7" gives -7 and "7" gives 7, while "--7" and "+7" give
    // nothing.
    const bool negative = !field.empty() && field.front() == '-';
    const ByteView digits = negative ? field.substr(1) : field;
    if (!isDigits(digits) || digits.size() > MAX_DIGITS) {
        return std::nullopt;
    }
    return negative ? -toInt64(digits) : toInt64(digits);
}

ByteView outcome(bool success) {
    return success ? "Y" : "N";
}

ByteSet joined(const std::vector<ByteSet>& parts, ByteView separator) {
    ByteSet out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out.append(separator);
        }
        out.append(parts[i]);
    }
    return out;
}

bool roll(int64_t percent) {
    // A chance of 100 or more succeeds without drawing, even when sodium is not ready.
    if (percent >= 100) {
        return true;
    }
    if (percent <= 0 || !sodiumReady()) {
        return false;
    }
    // randombytes_uniform(100) is uniform over 0 to 99, so percent 30 succeeds on the 30 values 0
    // to 29.
    return static_cast<int64_t>(randombytes_uniform(100)) < percent;
}

} // namespace qp::server::cultivationWork
