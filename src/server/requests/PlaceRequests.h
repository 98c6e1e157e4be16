#pragma once

#include "server/requests/Call.h"

// The map: where the player is "09", showing and moving to a place "10", the areas of a place
// "11", the characters nearby "46", flight "57"/"58" and a place's information "59". The
// player's position is the server's: only "10" moves it, and only along the world's ways.
namespace qp::server::placeRequests {

// "09": the player id. Answers the key of the character's place (the start place when the
// world no longer has the stored one), or -1. The character is now present there.
void whereAmI(const CallPtr& call);

// "10": key + "|&|" + player id. The key may be the current place, its leave target, one of its
// areas or, after "57" allowed a flight, a flight destination; the character moves there and
// the answer is the place's seven fields (key, name, picture, action rows, how many are
// present, leave target, area key). Anything else answers -1 and moves nothing.
void showPlace(const CallPtr& call);

// "11": area key + "|&|" + current place. Answers the areas of the character's place
// ("/分隔符2/" between areas, "|分隔符1|" between key, summary and picture), "wsj" when it has
// none, -1 when the keys are not those of the character's place.
void areas(const CallPtr& call);

// "46": player id + "|" + place + "|". Answers the characters present there (id, name, race
// joined by "|&|", "|￥|" between them), -1 unless the place is the player's.
void nearby(const CallPtr& call);

// "57": the player id. Answers -2 below the realm that flight needs, 1 when a flight may start
// (for a few minutes), -1 otherwise (also at a place that does not offer "飞行").
void mayFly(const CallPtr& call);

// "58": area key + "|" + current place + "|" + player id. Answers the flight destinations as an
// area list, -2 while the character rests from the last flight, -1 without a flight allowed.
void flightDestinations(const CallPtr& call);

// "59": a place key. Answers the place's description, -1 for an unknown key.
void placeInfo(const CallPtr& call);

} // namespace qp::server::placeRequests
