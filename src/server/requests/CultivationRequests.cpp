/*
 * Serves technique creation and upgrade. The offer gives growthRequests::creationOffer a realm
 * check and the reply layout. create checks the texts and slot on arrival, then hands
 * meditationSteps::grant a closure that, inside store work, rechecks the character, slot and
 * insight, pays and saves. upgrade reads the technique in store work and raises its level. A
 * failed save after payment throws instead of answering, so no success is reported for it.
 */
#include "server/requests/CultivationRequests.h"

#include "protocol/Separators.h"
#include "server/cultivation/CultivationWork.h"
#include "server/requests/CharacterRequests.h"
#include "server/requests/GrowthRequests.h"
#include "server/requests/MeditationSteps.h"
#include "server/requests/StoreAnswer.h"
#include "server/requests/TechniqueGrowth.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

#include <stdexcept>

namespace qp::server::cultivationRequests {
namespace {

using cultivationWork::fields;
using cultivationWork::joined;
using cultivationWork::positive;
using growthRequests::payForCreation;
using Purpose = Meditations::Purpose;

// The item type an insight must have; isInsight checks the chosen item against it inside the
// grant.
constexpr int64_t INSIGHT_TYPE = TechniqueGrowth::INSIGHT_TYPE;
// Byte cap on a technique description; great daos allow 1000.
constexpr std::size_t MAX_DESCRIPTION_BYTES = 500;

} // namespace

void createOffer(const CallPtr& call) {
    const World& world = call->ctx.game.world();
    const auto& rules = TechniqueGrowth::rules(world);
    growthRequests::creationOffer<TechniqueGrowth>(
        call,
        [&world, &rules](Stores&, const StoredCharacter& character) {
            // Below the needed realm the offer answers -2, joined by the field separator to that
            // realm's name.
            if (character.realm < rules.create.minRealm) {
                return "-2" + ByteSet(separators::FIELD_SEPARATOR) + world.realm(rules.create.minRealm).name;
            }
            return ByteSet();
        },
        "-3",
        [&rules](const ByteSet& insights, const Meditations::Attempt& attempt) {
            // Reply: status 1, the insights, the configured cultivation and insight costs, then
            // the attempt's total, outcome and step; the great dao offer has no leading 1 and puts
            // the outcome before the total.
            return joined({"1", insights, decimal(rules.create.cultivation), decimal(rules.create.insights),
                           decimal(attempt.total), ByteSet(cultivationWork::outcome(attempt.success)),
                           decimal(attempt.step)},
                          separators::FIELD_SEPARATOR);
        });
}

void create(const CallPtr& call) {
    const auto parts = fields(call->request.data, separators::FIELD_SEPARATOR);
    if (parts.size() != 6 || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return;
    }
    Technique technique;
    technique.name = parts[1];
    technique.icon = parts[2];
    technique.description = parts[3];
    // The insight id is not checked here; an id of the wrong type shows up inside the grant as -6.
    const int64_t insight = positive(parts[4]);
    technique.slot = positive(parts[5]);
    // These checks run before grant, so a request with a bad text or slot is refused without any
    // store work.
    if (!cultivationRules::validName(technique.name) || !cultivationRules::validLinkOrEmpty(technique.icon) ||
        !cultivationRules::validDescription(technique.description, MAX_DESCRIPTION_BYTES) ||
        !TechniqueGrowth::validKey(technique.slot)) {
        call->reply->send("-5");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    characterRequests::markPresence(*call);
    meditationSteps::grant(call, Purpose::CreateTechnique, 0, "-1",
                           [playerId, now, insight, technique, &world](Stores& stores) mutable {
                               const auto& rules = world.cultivationRules.techniques;
                               auto character = cultivationWork::settled(stores, world, playerId, now);
                               if (!character || character->realm < rules.create.minRealm) {
                                   return ByteSet("-1");
                               }
                               // A taken slot answers -5 while another slot is free, and -2 when
                               // none is.
                               if (stores.techniques.find(playerId, technique.slot)) {
                                   return ByteSet(stores.techniques.freeSlot(playerId) ? "-5" : "-2");
                               }
                               const int64_t held = stores.backpacks.quantity(playerId, insight);
                               // A wrong type and a held count of zero or less both give -6; the
                               // count against the rule comes after, so -4 means some but too few.
                               if (!cultivationWork::isInsight(world.items, insight, INSIGHT_TYPE) || held <= 0) {
                                   return ByteSet("-6");
                               }
                               if (held < rules.create.insights) {
                                   return ByteSet("-4");
                               }
                               // Payment comes after every refusal above, so those spend nothing;
                               // a false return answers -3.
                               if (!payForCreation<TechniqueGrowth>(stores, world, *character, insight)) {
                                   return ByteSet("-3");
                               }
                               technique.insights = decimal(insight);
                               technique.creatorId = playerId;
                               technique.creatorName = character->name;
                               // Throwing here keeps a paid but unsaved technique from being
                               // answered 1.
                               if (!stores.techniques.save(playerId, technique)) {
                                   throw std::runtime_error("techniques: a new technique could not be stored");
                               }
                               spdlog::debug("techniques: player {} created slot {}", playerId, technique.slot);
                               return ByteSet("1");
                           });
}

void upgrade(const CallPtr& call) {
    const int64_t slot = growthRequests::keyOf<TechniqueGrowth>(*call, separators::BAR_SEPARATOR);
    if (slot == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const auto& rules = TechniqueGrowth::rules(call->ctx.game.world());
    characterRequests::markPresence(*call);
    answerFromStore(call, "-1", [playerId, slot, &rules](Stores& stores) {
        auto t = stores.techniques.find(playerId, slot);
        if (!t) {
            return ByteSet("-1");
        }
        // The mode is checked before the level cap, so a top-level technique with no upgrade due
        // answers -3, not -2.
        if (cultivationRules::mode(rules.levels, t->level, t->progress) != LevelMode::Upgrade) {
            return ByteSet("-3");
        }
        if (t->level >= rules.levels.maxLevel) {
            return ByteSet("-2");
        }
        // Levels go up one at a time and progress resets, e.g. level 3 becomes level 4 at progress
        // 0.
        t->level += 1;
        t->progress = 0;
        if (!stores.techniques.save(playerId, *t)) {
            throw std::runtime_error("techniques: an upgrade could not be stored");
        }
        return ByteSet("1");
    });
}

} // namespace qp::server::cultivationRequests
