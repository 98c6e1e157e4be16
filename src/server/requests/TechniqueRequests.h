#pragma once

#include "server/requests/Call.h"

// The technique list and its equip slots, engraving, destroying, learning an engraved scroll
// from the backpack and the detail of an own technique. Slots are 1 to 10, equip slots 1 to 5;
// a slot, id or scroll of anyone else is refused like an empty one.
namespace qp::server::techniqueRequests {

// "28": id. Slot "|￥|" name "|￥|" icon link, entries "|*|" apart; -2 without any technique.
void list(const CallPtr& call);
// "29": id. The slots not equipped, "|￥|" apart; -1 when there is none.
void equippable(const CallPtr& call);
// "30": id. Equip slot "|&|" technique slot, entries "|￥|" apart; -1 when nothing is equipped.
void equipped(const CallPtr& call);
// "31": id "|&|" technique slot "|&|" equip slot "|&|". Answers technique slot "|&|" equip slot;
// -2 when the equip slot is taken, -1 for an empty or already equipped technique slot.
void equip(const CallPtr& call);
// "42": id "|" technique slot "|". 1, or -2 when it is not equipped.
void unequip(const CallPtr& call);
// "38": id "|" slot "|". Turns the technique into a scroll in the backpack, for its cultivation
// cost: 1; -2 empty slot, -3 not the player's own creation, -4 engraved before or the
// backpack is full, -5 too little cultivation.
void engrave(const CallPtr& call);
// "41": id "|&|" slot "|&|". 1 when the technique is gone (and off its equip slot); -2 empty.
void destroy(const CallPtr& call);
// "39": id "|&|" item id "|&|" stack id "|&|" type code "|&|", for the player's own scroll. The
// scroll is used up and its technique learnt into the first free slot: 1; -2 malformed or not a
// scroll, -3 no such stack, -4 a scroll without a technique, -5 all ten slots taken, -7 the copy
// failed by chance (the scroll is used up all the same).
void learn(const CallPtr& call);
// "13" with source 1: id "|" slot "|1|". False when the data is not of that shape (another
// source); otherwise answers the technique's detail (seven fields) or -1, and returns true.
bool detail(const CallPtr& call);

} // namespace qp::server::techniqueRequests
