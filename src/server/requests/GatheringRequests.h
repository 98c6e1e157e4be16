#pragma once

#include "server/requests/Call.h"

// Resources at the player's place "12", starting a gathering "56" and its result "16".
namespace qp::server::gatheringRequests {

// "12": place key "|&|" id "|&|". Answers the resources at the player's place with what each
// has left; -1 when the key is not the player's place, there is nothing, or the data is wrong.
void resources(const CallPtr& call);

// "56": id "|" item id of a resource at the player's place. Answers the per-tick saving in
// milliseconds that the character's 身法 buys, and records the start of the gathering; -1 (the
// client reads it as no saving) for another player's id or a resource that is not there.
void startGathering(const CallPtr& call);

// "16": id, item id, count 1, resource id, gathering type, allocation type, each followed by
// "|&|". Accepted only for the gathering the player started, at the player's place, no earlier
// than its ticks allow (less a little slack): then, in one transaction, the yield leaves the
// place and joins the player's stack of that item. Answers stack id "|&|" its quantity "|￥|"
// resource id "|&|" what is left; -1 when the backpack is full, -3 when nothing is left, -2
// for anything else (early, unknown, repeated, malformed, elsewhere), 0 when the store fails.
void finishGathering(const CallPtr& call);

} // namespace qp::server::gatheringRequests
