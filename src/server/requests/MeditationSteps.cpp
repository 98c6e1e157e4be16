/*
 * Implements the two ends of a timed meditation. offer turns comprehension into a step and chance
 * through the world's cultivation rules and asks Meditations for an attempt that rolls at that
 * chance. grant claims the attempt before running the store work, then grants or releases it on
 * the reply, depending on what the work answered.
 */
#include "server/requests/MeditationSteps.h"

#include "server/cultivation/CultivationWork.h"
#include "server/store/StoreQueue.h"
#include "server/world/Game.h"

namespace qp::server::meditationSteps {

Meditations::Attempt offer(Game& game, int64_t playerId, Meditations::Purpose purpose, int64_t target, int64_t total,
                           int64_t comprehension) {
    const CultivationRules& rules = game.world().cultivationRules;
    const int64_t step = rules.step(comprehension);
    // A step of zero or less returns a bare attempt carrying only target, total and step, and
    // Meditations is never asked.
    if (step <= 0) {
        Meditations::Attempt none;
        none.target = target;
        none.total = total;
        none.step = step;
        return none;
    }
    Meditations::Offer offer;
    offer.target = target;
    offer.total = total;
    offer.step = step;
    offer.slack = std::chrono::milliseconds(rules.meditation.slackMs);
    offer.cooldown = std::chrono::seconds(rules.meditation.cooldownSeconds);
    const int64_t chance = rules.chancePercent(comprehension);
    // The chance is captured by value into the roll callback handed to Meditations, which returns
    // the attempt for this player and purpose.
    return game.meditations().offer(playerId, purpose, offer, [chance] { return cultivationWork::roll(chance); });
}

void grant(const CallPtr& call, Meditations::Purpose purpose, int64_t target, ByteView refused,
           std::function<ByteSet(Stores&)> work) {
    Meditations& meditations = call->ctx.game.meditations();
    const int64_t playerId = call->session->playerId;
    // A failed claim answers `refused` at once and runs no store work.
    if (!meditations.claim(playerId, purpose, target)) {
        call->reply->send(refused);
        return;
    }
    call->ctx.store.run<ByteSet>(std::move(work),
                                 [call, purpose, playerId, &meditations](std::optional<ByteSet> reply) {
                                     // Only an exact "1" grants. Any other reply, or a failed
                                     // store, releases the claim so the attempt stays for another
                                     // try.
                                     if (reply && *reply == "1") {
                                         meditations.grant(playerId, purpose);
                                     } else {
                                         meditations.release(playerId, purpose);
                                     }
                                     // A failed store answers "0".
                                     call->reply->send(reply ? *reply : ByteSet("0"));
                                 });
}

} // namespace qp::server::meditationSteps
