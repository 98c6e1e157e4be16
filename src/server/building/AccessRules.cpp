/*
 * Decides whether a visitor may enter a building, using its access level and the two characters'
 * records. The answer is empty text for entry or a refusal code otherwise. kin compares partner
 * and parent fields in both directions.
 */
#include "server/building/AccessRules.h"

namespace qp::server::accessRules {
namespace {

bool names(ByteView field, ByteView name) {
    // An empty field never matches, so two characters with blank records are not counted as kin.
    return !field.empty() && field == name;
}

} // namespace

bool kin(const StoredCharacter& owner, const StoredCharacter& visitor) {
    return names(owner.partner, visitor.name) || names(visitor.partner, owner.name) ||
           names(owner.father, visitor.name) || names(owner.mother, visitor.name) ||
           names(visitor.father, owner.name) || names(visitor.mother, owner.name);
}

ByteSet refusal(int64_t level, const StoredCharacter& owner, const StoredCharacter& visitor, bool holdsToken) {
    // The same player is always let in, whatever the level.
    if (visitor.playerId == owner.playerId) {
        return {};
    }
    switch (level) {
    case ANYONE:
        return {};
    case SAME_FACTION:
        // When the owner has no faction, everyone but the owner gets "-3".
        return !owner.faction.empty() && owner.faction == visitor.faction ? ByteSet() : ByteSet("-3");
    case KIN_ONLY:
        return kin(owner, visitor) ? ByteSet() : ByteSet("-4");
    case TOKEN:
        return holdsToken ? ByteSet() : ByteSet("-2");
    case OWNER_ONLY:
    // OWNER_ONLY and any level outside the enum both refuse with "-2".
    default:
        return "-2";
    }
}

} // namespace qp::server::accessRules
