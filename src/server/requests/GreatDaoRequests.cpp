/*
 * Serves the great dao list, creation offer, creation, dissipation and detail, each reading or
 * changing only the session player's own great daos in store work. Creation follows the technique
 * pattern: texts are checked on arrival, then meditationSteps::grant runs a closure that rechecks
 * realm and count, the 道悟 and its quantity, pays and creates. mayCreate is shared by the offer and
 * the final, so both apply the same limits. detail returns false, answering nothing, when the
 * request is not for source 3.
 */
#include "server/requests/GreatDaoRequests.h"

#include "protocol/Separators.h"
#include "server/cultivation/CultivationWork.h"
#include "server/requests/CharacterRequests.h"
#include "server/requests/GreatDaoGrowth.h"
#include "server/requests/GrowthRequests.h"
#include "server/requests/MeditationSteps.h"
#include "server/requests/StoreAnswer.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

#include <stdexcept>

namespace qp::server::greatDaoRequests {
namespace {

using cultivationWork::fields;
using cultivationWork::joined;
using cultivationWork::positive;
using growthRequests::payForCreation;
using Purpose = Meditations::Purpose;

constexpr int64_t INSIGHT_TYPE = GreatDaoGrowth::INSIGHT_TYPE;
// The item type reported for a great dao in the detail reply.
constexpr int64_t DAO_TYPE = ItemCatalog::LAST_TYPE; // 大道
constexpr std::size_t MAX_DESCRIPTION_BYTES = 1000;
// Third field of a detail request that selects great daos.
constexpr ByteView SOURCE_DAO = "3";

ByteSet pictureOf(const Game& game, const GreatDao& d) {
    // A great dao without its own picture shows the link to the rules' default picture.
    return d.picture.empty() ? game.pictureLink(game.world().cultivationRules.greatDaos.picture) : d.picture;
}

// Whether the player may create another great dao: the realm and the count allow it.
bool mayCreate(Stores& stores, const CultivationRules::GreatDaos& rules, const StoredCharacter& character) {
    // The count must be below maxCount, e.g. with maxCount 3 a player holding 3 is refused.
    return character.realm >= rules.create.minRealm &&
           static_cast<int64_t>(stores.greatDaos.list(character.playerId).size()) < rules.maxCount;
}

} // namespace

void list(const CallPtr& call) {
    if (!call->speaksFor(call->request.data)) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const Game& game = call->ctx.game;
    characterRequests::markPresence(*call);
    answerFromStore(call, "-1", [playerId, &game](Stores& stores) {
        std::vector<ByteSet> rows;
        const auto daos = stores.greatDaos.list(playerId);
        for (const GreatDao& d : daos) {
            rows.push_back(
                joined({pictureOf(game, d), d.name, decimal(d.level), decimal(d.id)}, separators::FIELD_SEPARATOR));
        }
        // E.g. two great daos give row, yuan separator, row, then the paren separator and 2.
        return joined(rows, separators::YUAN_SEPARATOR) + ByteSet(separators::PAREN_SEPARATOR) +
               decimal(static_cast<int64_t>(daos.size()));
    });
}

void createOffer(const CallPtr& call) {
    const auto& rules = GreatDaoGrowth::rules(call->ctx.game.world());
    growthRequests::creationOffer<GreatDaoGrowth>(
        call,
        [&rules](Stores& stores, const StoredCharacter& character) {
            // A low realm and a full count both answer -1; unlike techniques, the offer names no
            // realm.
            return mayCreate(stores, rules, character) ? ByteSet() : ByteSet("-1");
        },
        "-1",
        [&rules](const ByteSet& insights, const Meditations::Attempt& attempt) {
            // No leading status here, and the outcome precedes the total, unlike the technique
            // offer.
            return joined({insights, decimal(rules.create.cultivation), decimal(rules.create.insights),
                           ByteSet(cultivationWork::outcome(attempt.success)), decimal(attempt.total),
                           decimal(attempt.step)},
                          separators::FIELD_SEPARATOR);
        });
}

void create(const CallPtr& call) {
    const auto parts = fields(call->request.data, separators::FIELD_SEPARATOR);
    // Five fields: id, name, picture, description, insight id; there is no slot, the store assigns
    // the id.
    if (parts.size() != 5 || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return;
    }
    GreatDao dao;
    dao.name = parts[1];
    dao.picture = parts[2];
    dao.description = parts[3];
    const int64_t insight = positive(parts[4]);
    // Every text error answers -1 here, where techniques use -5.
    if (!cultivationRules::validName(dao.name) || !cultivationRules::validLinkOrEmpty(dao.picture) ||
        !cultivationRules::validDescription(dao.description, MAX_DESCRIPTION_BYTES)) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    characterRequests::markPresence(*call);
    meditationSteps::grant(call, Purpose::CreateDao, 0, "-1",
                           [playerId, now, insight, dao, &world](Stores& stores) mutable {
                               const auto& rules = world.cultivationRules.greatDaos;
                               auto character = cultivationWork::settled(stores, world, playerId, now);
                               // Realm and count are checked again at grant time, so a great dao
                               // created since the offer still counts against maxCount.
                               if (!character || !mayCreate(stores, rules, *character)) {
                                   return ByteSet("-1");
                               }
                               // A wrong item type and too few of the insight both answer -2.
                               if (!cultivationWork::isInsight(world.items, insight, INSIGHT_TYPE) ||
                                   stores.backpacks.quantity(playerId, insight) < rules.create.insights) {
                                   return ByteSet("-2");
                               }
                               if (!payForCreation<GreatDaoGrowth>(stores, world, *character, insight)) {
                                   return ByteSet("-3");
                               }
                               dao.insights = decimal(insight);
                               // create returns the new id; zero or less throws after payment, so
                               // no success is answered.
                               const int64_t id = stores.greatDaos.create(playerId, dao);
                               if (id <= 0) {
                                   throw std::runtime_error("great daos: a new great dao could not be stored");
                               }
                               spdlog::debug("great daos: player {} created {}", playerId, id);
                               return ByteSet("1");
                           });
}

void dissipate(const CallPtr& call) {
    const int64_t id = growthRequests::keyOf<GreatDaoGrowth>(*call, separators::BAR_SEPARATOR);
    if (id <= 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    characterRequests::markPresence(*call);
    answerFromStore(call, "-1", [playerId, id](Stores& stores) {
        // remove answers false for an id the player does not have, giving -2.
        return ByteSet(stores.greatDaos.remove(playerId, id) ? "1" : "-2");
    });
}

bool detail(const CallPtr& call) {
    const auto parts = fields(call->request.data, separators::BAR_SEPARATOR);
    // A wrong shape or another source returns false without sending any reply.
    if (parts.size() != 3 || parts[2] != SOURCE_DAO) {
        return false;
    }
    const int64_t id = positive(parts[1]);
    // From here the request belongs to great daos, so refusals answer -1 and still return true.
    if (id <= 0 || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return true;
    }
    const int64_t playerId = call->session->playerId;
    const Game& game = call->ctx.game;
    answerFromStore(call, "-1", [playerId, id, &game](Stores& stores) {
        const auto d = stores.greatDaos.find(playerId, id);
        const auto character = stores.characters.find(playerId);
        // The character supplies the name shown in the detail.
        if (!d || !character) {
            return ByteSet("-1");
        }
        // The level wrapped in the 第…层 text, e.g. level 2 gives 第2层.
        const ByteSet grade = gbk("第") + decimal(d->level) + gbk("层");
        return joined(
            {pictureOf(game, *d), d->name, decimal(DAO_TYPE), d->description, ByteSet(), character->name, grade},
            separators::FIELD_SEPARATOR);
    });
    return true;
}

} // namespace qp::server::greatDaoRequests
