#pragma once

#include "server/requests/Call.h"

// Buildings: laying a foundation with building materials and raising the building ("17" to
// "21"; annexes are AnnexRequests'). Materials poured in leave the backpack and are held for the
// player at that place until the building is made or the player takes them back; each exchange
// is one transaction.
namespace qp::server::buildingRequests {

// "17": id, place, each followed by "|&|". Answers the place's picture link, the material cap of
// one foundation there and the player's building materials (stack id "|￥|" name, "|*|" apart),
// each followed by "|&|"; -2 when the place has all the buildings it takes; -1 when the place is
// not the player's or offers no building.
void openFoundation(const CallPtr& call);

// "18" and "24": id, stack id, "3", each followed by "|&|". Answers stack id "|&|" the quantity
// in it "|&|"; -2 when the player has no such stack, -3 when it holds no building material, -1
// for anything malformed.
void ownedCount(const CallPtr& call);

// "19": id, stack id, quantity, each followed by "|&|". Moves the quantity from the stack into
// the foundation at the player's place. Answers item id, name, quantity moved, stack id, each
// followed by "|&|"; -2 when the stack is not the player's or holds less; -3 when it holds no
// building material, the quantity is not positive, the place offers no building or the
// foundation would pass its cap; -1 for anything malformed. Nothing moves on a refusal.
void pourIntoFoundation(const CallPtr& call);

// "20": id, item id, quantity, each followed by "|&|". Gives that much of a material held in the
// foundation at the player's place back to the backpack. Answers the stack id, its quantity and
// the item id, each followed by "|&|"; -2 when the backpack has no room; -1 otherwise.
void withdrawFromFoundation(const CallPtr& call);

// "21": name, "无限制", "4", outside link, inside link, materials, story, access level, place,
// id, each followed by "|&|". Raises a building from everything held in the player's foundation
// at the place (which must be the player's): at least the minimum in all and one core material.
// It becomes a place of its own inside the site and the player stands in it; a building guarded
// by tokens (level 5) gives its owner the world's first tokens of it. Answers its key (a
// number); -1 for wrong fields (name, story, links, level), -2 when the site is full or too few
// materials are held, -3 when the name is taken, -4 without a core material. The chat tells
// which field was wrong and which materials are core.
void createBuilding(const CallPtr& call);

} // namespace qp::server::buildingRequests
