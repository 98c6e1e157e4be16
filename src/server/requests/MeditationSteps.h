#pragma once

#include "server/cultivation/Meditations.h"
#include "server/requests/Call.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <functional>

namespace qp::server {

class Game;
struct Stores;

// The two ends of a timed meditation, shared by techniques and great daos.
namespace meditationSteps {

// The attempt a player with `comprehension` points of 悟性 meditates on for `purpose` and
// `target`: the pending one when it must be repeated, else a new one with the world's speed and
// chance. A speed of 0 or less offers nothing (the client says the 悟性 is too low): the
// returned attempt has that step and fails.
Meditations::Attempt offer(Game& game, int64_t playerId, Meditations::Purpose purpose, int64_t target, int64_t total,
                           int64_t comprehension);

// The final request: answers `refused` at once unless the player's attempt for `target` is an
// offered success that is due; otherwise runs `work` in one store work and answers what it
// returns ("0" when the store failed). The attempt ends when the work answers "1" and stays
// for another try otherwise.
void grant(const CallPtr& call, Meditations::Purpose purpose, int64_t target, ByteView refused,
           std::function<ByteSet(Stores&)> work);

} // namespace meditationSteps

} // namespace qp::server
