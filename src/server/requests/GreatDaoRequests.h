#pragma once

#include "server/requests/Call.h"

// Great daos: the list, creating one from a 道悟 in a timed meditation, dissipating, and the
// detail of an own great dao. A great dao is named by its id; the id of anyone else's is refused
// like an unknown one. The creation offer and final follow the rules of techniques
// (cultivationRequests): the final request is granted only for an offered success, once, and no
// earlier than the meditation allows. Cultivating a great dao and breaking through ("49" to
// "54") are growthRequests with GreatDaoGrowth.
namespace qp::server::greatDaoRequests {

// "43": id. Rows link "|&|" name "|&|" level "|&|" id, "|￥|" apart, then "|）|" and how many.
void list(const CallPtr& call);
// "44": id. insights "|&|" cultivation cost "|&|" insight cost "|&|" outcome (Y or N) "|&|" total
// "|&|" step; -1 when the player cannot create one (realm, no 道悟, as many as allowed).
void createOffer(const CallPtr& call);
// "45": id, name, image link, description, insight id, each followed by "|&|". 1; -2 not a 道悟
// the player carries (or too few), -3 too little cultivation, -1 anything else (no due success
// offered, bad texts); 0 when the store failed.
void create(const CallPtr& call);
// "55": id "|" great dao id "|". 1 when the player's own great dao is gone; -2 when the player
// has no such great dao, -1 malformed.
void dissipate(const CallPtr& call);
// "13" with source 3: id "|" great dao id "|3|". False for another source; otherwise answers
// the great dao's detail (seven fields) or -1 and returns true.
bool detail(const CallPtr& call);

} // namespace qp::server::greatDaoRequests
