#pragma once

#include "server/store/CharacterStore.h"
#include "text/ByteSet.h"

#include <cstdint>

// Who may enter a building. The owner always may; everyone else is judged by the building's
// access level, the choice "准入限制" of the foundation form:
//   1 允许任何势力   anyone;
//   2 仅允许自己     the owner alone (others: -2, "no strangers");
//   3 仅允许同势力   characters of the owner's faction; with no faction the owner alone (-3);
//   4 仅允许至亲     the owner's kin: partner, father, mother, and the owner's children (-4);
//   5 令牌           holders of one of the building's entry tokens (others: -2).
namespace qp::server::accessRules {

enum AccessLevel : int64_t { ANYONE = 1, OWNER_ONLY = 2, SAME_FACTION = 3, KIN_ONLY = 4, TOKEN = 5 };

inline bool validLevel(int64_t level) {
    return level >= ANYONE && level <= TOKEN;
}

// Whether the two characters are kin as the personal record names them.
bool kin(const StoredCharacter& owner, const StoredCharacter& visitor);

// The refusal "10" answers a visitor ("-2", "-3" or "-4"), or an empty text when the visitor
// may enter; `holdsToken`: the visitor carries one of the building's tokens.
ByteSet refusal(int64_t level, const StoredCharacter& owner, const StoredCharacter& visitor, bool holdsToken = false);

} // namespace qp::server::accessRules
