#pragma once

#include "server/requests/Call.h"

// The backpack "15", destroying a stack "63", item details "13" and attribute explanations
// "14". Using an item ("39": learning an engraved technique) is a technique request.
namespace qp::server::itemRequests {

// "15": the player id. Answers the player's stacks and the capacity; -1 for another player's id
// or when the store fails.
void backpack(const CallPtr& call);

// "63": id "|" stack id "|". Answers 1 when the player's own stack is gone, -2 when the player
// has no such stack (another player's, or none), -1 for malformed data or another player's id.
void destroyStack(const CallPtr& call);

// "13": type code "|" item id for the kinds of type 1 to 10, or id "|" item id "|" source "|"
// for 功法 (source 2: the backpack, 11: the resource list). Answers the item's details when the
// player may see it: a stack of it in the backpack, some of it held in one of the player's
// foundations or annexes, or a resource of it at the player's place; -1 otherwise (unknown
// kinds, a type that is not the kind's). Sources 1 (an own technique) and 3 (an own great dao)
// are answered by the technique and great dao requests.
void itemDetail(const CallPtr& call);

// "14": an attribute id. Answers its explanation; nothing (an empty reply) for an unknown one.
void attributeExplanation(const CallPtr& call);

} // namespace qp::server::itemRequests
