#pragma once

#include "server/requests/Call.h"

// Annexes: the owner of a building extends it with an annex of a kind ("22", "23"), pours
// building materials into it ("24" is the foundation's owned count, "25") and then creates it
// ("70") or takes materials back ("71"). "70" and "71" are this server's own requests, beyond the
// client's described ones. A created annex is a place inside its building, listed in its "展开";
// annexes of the growing kinds hold resources their owner gathers, a wall keeps what visitors
// say there. Every exchange is one transaction.
namespace qp::server::annexRequests {

// "22": id, place, annex kind, each followed by "|&|". Answers -4 when the player stands in a
// building of its own and carries what the annex kind needs; -2 outside one's own building, -3
// without the needed item (the chat names it and where it lies), -1 for anything malformed or
// unknown.
void chooseAnnex(const CallPtr& call);

// "23": as "22". Answers the building's picture link, the annex's material cap and the player's
// building materials, as "17" does, and makes this annex the one "25", "70" and "71" work on; a
// form that opens (not the refresh after a "71") gets back what an earlier one left held. -2 when
// the building has all the annexes it takes; -1 when "22" would refuse.
void openAnnex(const CallPtr& call);

// "25": as "19", into the annex "23" chose, while the player stands in that building of its own.
void pourIntoAnnex(const CallPtr& call);

// "70": id, building key, annex kind, name, story, outside link, inside link, each followed by
// "|&|". Creates the annex "23" chose from everything poured into it (at least the world's
// minimum of materials) and one of the item its kind needs; the player then stands in it.
// Answers its place key ("annex-N"); -1 for wrong fields (name of 1 to 16 characters without
// blank, '|' or '/'; a story of at most 1,000 counted characters, empty for none; links "0",
// empty or http/https), -2 when the player is not in that building of its own or "23" chose
// another annex, -3 when the building has an annex of that name, -4 with too few materials, -5
// without the needed item, -6 when the building has all the annexes it takes. Nothing changes
// on a refusal.
void createAnnex(const CallPtr& call);

// "71": id, item id, quantity, each followed by "|&|". Gives that much of a material poured into
// the annex "23" chose back to the backpack. Answers as "20": the stack id, its quantity and the
// item id, each followed by "|&|"; -2 when the backpack has no room; -1 otherwise.
void withdrawFromAnnex(const CallPtr& call);

} // namespace qp::server::annexRequests
