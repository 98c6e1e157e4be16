#pragma once

#include "protocol/Separators.h"
#include "server/cultivation/Meditations.h"
#include "server/requests/Call.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <functional>

namespace qp::server {
struct StoredCharacter;
struct Stores;
struct World;
} // namespace qp::server

// Growing a technique or a great dao: the requests whose logic is the same for both. `Kind` is
// TechniqueGrowth (requests "32" to "37", named by slot) or GreatDaoGrowth ("49" to "54", named
// by great dao id; and the creation offers "26" and "44"); "key" below is that slot or id. A key not of the player's is
// refused like an unknown one. Breakthrough is a timed meditation: the offer fixes its points, speed and outcome, and
// the final request is granted only for an offered success, for the same key, no earlier than the meditation allows,
// once. Whatever a request spends and gives changes in one store work with its checks.
namespace qp::server::growthRequests {

// The key of a request "id SEP key SEP" whose id is the player's; 0 when malformed.
template <class Kind> int64_t keyOf(const Call& call, ByteView separator = separators::FIELD_SEPARATOR);

// "32" / "49": id "|&|" key "|&|". mode "|&|" total "|&|" current (mode 1 upgrade,
// 2 breakthrough, 3 cultivate); -1 for none of the player's.
template <class Kind> void information(const CallPtr& call);
// "33" / "50": id "|&|" key "|&|". The cultivation that may be poured in now.
template <class Kind> void pourable(const CallPtr& call);
// "34" / "51": id "|&|" key "|&|" amount "|&|". 1; -2 more than the player has, -3 an amount
// that is not positive, beyond what the level still takes, or a level not being cultivated;
// -1 otherwise.
template <class Kind> void cultivate(const CallPtr& call);
// "35" / "52": id "|&|" key "|&|". insights "|&|" most of one kind "|&|" total "|&|" step "|&|"
// outcome (Y or N); -2 without any insight of the kind, -1 otherwise (also when no breakthrough
// is due).
template <class Kind> void breakthroughOffer(const CallPtr& call);
// "36" / "53": id "|&|" insight id. How many of that insight the player carries; -2 none,
// -1 malformed.
template <class Kind> void insightCount(const CallPtr& call);
// "37" / "54": id "|&|" key "|&|" insight id "|&|" count "|&|". 1 when the level went up; -2 no
// due success offered for the key or no breakthrough due, -3 more than the level takes, -4 not
// an insight of the kind the player carries, -5 fewer carried than the count, -1 malformed.
template <class Kind> void breakthrough(const CallPtr& call);

// "26" / "44", the offer to create one: for the player's id, `refusal` answers for a settled
// character that may not create one (empty when it may) and `noInsights` when the player carries
// no insight of the kind; otherwise the creation meditation is offered and `answer` turns the
// insights and the attempt into the reply. Anything else answers -1.
using CreationRefusal = std::function<ByteSet(Stores&, const StoredCharacter&)>;
using CreationAnswer = std::function<ByteSet(const ByteSet& insights, const Meditations::Attempt&)>;
template <class Kind>
void creationOffer(const CallPtr& call, CreationRefusal refusal, ByteView noInsights, CreationAnswer answer);
// In the store work of a creation ("27" / "45"): spends the creation's cultivation and takes its
// insights. False (nothing spent) when the character has too little cultivation; throws when the
// insights, checked before, cannot be taken, so the work rolls back.
template <class Kind>
bool payForCreation(Stores& stores, const World& world, StoredCharacter& character, int64_t insight);

} // namespace qp::server::growthRequests
