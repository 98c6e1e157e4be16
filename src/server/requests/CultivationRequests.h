#pragma once

#include "server/requests/Call.h"

// Creating a technique from insights and upgrading it. Creation is a timed meditation whose
// points, speed and outcome the offer ("26") fixes; the final request ("27") is granted only for
// an offered success, no earlier than the meditation allows, once. Whatever a grant spends and
// gives changes in one store work with its checks. Cultivating a technique and breaking through
// ("32" to "37") are growthRequests with TechniqueGrowth.
namespace qp::server::cultivationRequests {

// "26": id. status "|&|" insights "|&|" cultivation cost "|&|" insights needed "|&|" total
// "|&|" outcome (Y, or N for a failure) "|&|" step; -2 "|&|" realm name below the realm
// needed, -3 without any 功悟, -1 otherwise.
void createOffer(const CallPtr& call);
// "27": id, name, icon link, description, insight id, slot, each followed by "|&|". 1 when the
// technique is in the slot; -1 no due success offered (or another player's id), -2 all slots
// taken, -3 too little cultivation, -4 too few of the insight, -5 a bad name, link,
// description or slot (or a taken slot), -6 not a 功悟 the player carries; 0 when the store failed.
void create(const CallPtr& call);

// "40": id "|" slot "|". 1; -2 at the top level, -3 no upgrade due, -1 otherwise.
void upgrade(const CallPtr& call);

} // namespace qp::server::cultivationRequests
