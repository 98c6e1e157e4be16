#pragma once

#include "server/requests/Call.h"

// Creating a technique from insights and improving it: cultivating, breaking through and
// upgrading. Creation and breakthrough are timed meditations whose points, speed and outcome the
// offer fixes ("26", "35"); the final request ("27", "37") is granted only for an offered
// success, for the same slot, no earlier than the meditation allows, once. Whatever a grant
// spends and gives changes in one store work with its checks.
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

// "32": id "|&|" slot "|&|". mode "|&|" total "|&|" current (mode 1 upgrade, 2 breakthrough,
// 3 cultivate); -1 for an empty slot.
void information(const CallPtr& call);
// "33": id "|&|" slot "|&|". The cultivation that may be poured in now.
void pourable(const CallPtr& call);
// "34": id "|&|" slot "|&|" amount "|&|". 1; -2 more than the player has, -3 an amount that is
// not positive, beyond what the level still takes, or a level not being cultivated; -1 otherwise.
void cultivate(const CallPtr& call);
// "35": id "|&|" slot "|&|". insights "|&|" most of one kind "|&|" total "|&|" step "|&|"
// outcome (Y or N); -2 without any 功悟, -1 otherwise (also when no breakthrough is due).
void breakthroughOffer(const CallPtr& call);
// "36": id "|&|" insight id. How many of that 功悟 the player carries; -2 none, -1 malformed.
void insightCount(const CallPtr& call);
// "37": id "|&|" slot "|&|" insight id "|&|" count "|&|". 1 when the level went up; -2 no due
// success offered for the slot or no breakthrough due, -3 more than the level takes, -4 not a
// 功悟 the player carries, -5 fewer carried than the count, -1 malformed.
void breakthrough(const CallPtr& call);
// "40": id "|" slot "|". 1; -2 at the top level, -3 no upgrade due, -1 otherwise.
void upgrade(const CallPtr& call);

} // namespace qp::server::cultivationRequests
