/*
 * Handles the growth requests that techniques and great daos share. Each request is a template
 * over `Kind`, which supplies the rules, record lookup and storing, key checks, insight type and
 * meditation kinds, and the macro at the end instantiates every template for both kinds. A handler
 * first parses the request on the caller's side and answers -1 at once when it is malformed. It
 * then hands a closure to the store, which reads the record and the settled character and does all
 * checks and changes in one piece of work. Offers fill a Prepared in the store and fix a
 * meditation attempt in the completion, while the breakthrough itself goes through
 * meditationSteps::grant.
 */
#include "server/requests/GrowthRequests.h"

#include "server/cultivation/CultivationWork.h"
#include "server/requests/CharacterRequests.h"
#include "server/requests/GreatDaoGrowth.h"
#include "server/requests/MeditationSteps.h"
#include "server/requests/StoreAnswer.h"
#include "server/requests/TechniqueGrowth.h"
#include "server/social/Notices.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qp::server::growthRequests {
namespace {

using cultivationWork::fields;
using cultivationWork::joined;
using cultivationWork::positive;

// Derives from the level table, the level and the progress whether the record is to be cultivated
// or broken through; information sends this enum's integer value as the mode.
template <class Kind> LevelMode modeOf(const typename Kind::Rules& rules, const typename Kind::Record& r) {
    return cultivationRules::mode(rules.levels, r.level, r.progress);
}

// Builds the exception that store work throws when a step its checks already allowed still fails,
// e.g. "<LOG_NAME>: insights could not be taken".
template <class Kind> std::runtime_error failure(const char* what) {
    return std::runtime_error(std::string(Kind::LOG_NAME) + ": " + what);
}

// What an offer needs from the store: a refusal, or the insights and the 悟性 (and the level).
struct Prepared {
    // A non-empty refusal is sent as the reply exactly as it stands; the completion reads an empty
    // refusal as leave to offer the meditation.
    static Prepared refuse(ByteSet answer) {
        Prepared refused;
        refused.refusal = std::move(answer);
        return refused;
    }
    ByteSet refusal;
    ByteSet insights;
    int64_t comprehension = 0;
    // Set only by the breakthrough offer, whose completion has no record and needs the level to
    // look up the most insights of one kind.
    int64_t level = 1;
    int64_t cultivation = 0; // what the character holds
    // Set only together with the noInsights refusal, so that explainCreation can tell that refusal
    // apart from the caller's own refusals.
    bool lacksInsights = false;
};

// The insights of `type` and where they lie: "吐纳心得（产于听潮崖、藏经阁）、…"; empty when none
// lies anywhere.
ByteSet insightsAndWhere(const World& world, int64_t type) {
    // Kinds that lie nowhere are skipped, and the separator goes before every entry but the first,
    // so a single kind yields just its own entry.
    ByteSet list;
    for (const ItemCatalog::Kind& kind : world.items.kinds) {
        if (kind.type == type && !world.placesOf(kind.id).empty()) {
            list += list.empty() ? ByteSet() : gbk("、");
            list += world.itemAndWhere(kind.id);
        }
    }
    return list;
}

// What a creation still needs, said in the chat where the offer's replies cannot say it: the
// insights and where they lie, or the cultivation it costs (the meditation would end in "修为不足").
template <class Kind> void explainCreation(const CallPtr& call, const Prepared& prepared) {
    const World& world = call->ctx.game.world();
    const int64_t playerId = call->session->playerId;
    // The word in the notice follows from the kind's insight type: technique insights name a 功法,
    // and any other insight type names a 大道.
    const ByteSet what = gbk(Kind::INSIGHT_TYPE == TechniqueGrowth::INSIGHT_TYPE ? "功法" : "大道");
    // A refused offer gets a notice only when it lacked insights and some insight of the kind lies
    // in the world; every other refusal is told by the reply alone.
    if (!prepared.refusal.empty()) {
        const ByteSet where = insightsAndWhere(world, Kind::INSIGHT_TYPE);
        if (prepared.lacksInsights && !where.empty()) {
            notices::tell(call->ctx, playerId, gbk("创立") + what + gbk("须融入一份感悟：") + where + gbk("。"));
        }
        return;
    }
    // An offer that goes ahead still warns when the cultivation held is below the creation's cost,
    // because the meditation would only fail at its end; e.g. a cost of 500 with 120 held tells
    // both numbers.
    const int64_t cost = Kind::rules(world).create.cultivation;
    if (prepared.cultivation < cost) {
        notices::tell(call->ctx, playerId,
                      gbk("创立") + what + gbk("需耗修为 ") + decimal(cost) + gbk(" 点，道友眼下只有 ") +
                          decimal(prepared.cultivation) +
                          gbk(" 点，冥想之后也难以功成。在线每分钟自有修为增长，外出采集所得更多。"));
    }
}

} // namespace

// Needs exactly two fields, the first being the caller's own id; a bad count, another id or a key
// that Kind::validKey rejects gives 0, which every caller answers with -1.
template <class Kind> int64_t keyOf(const Call& call, ByteView separator) {
    const auto parts = fields(call.request.data, separator);
    if (parts.size() != 2 || !call.speaksFor(parts[0])) {
        return 0;
    }
    const int64_t key = positive(parts[1]);
    return Kind::validKey(key) ? key : 0;
}

template <class Kind>
void creationOffer(const CallPtr& call, CreationRefusal refusal, ByteView noInsights, CreationAnswer answer) {
    // A creation offer carries only the player's id, so the whole data must speak for the caller.
    if (!call->speaksFor(call->request.data)) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    // Offers, cultivation and breakthroughs mark the player present; the read-only requests here
    // (information, pourable, insightCount) do not.
    characterRequests::markPresence(*call);
    // The first closure runs as store work and only reads; the second receives its result, or
    // nothing when the store failed, and offers the meditation through the game.
    call->ctx.store.run<Prepared>(
        [playerId, now, &world, refusal = std::move(refusal), noInsights = ByteSet(noInsights)](Stores& stores) {
            // No settled character refuses with -1 before the caller's refusal is even asked.
            const auto character = cultivationWork::settled(stores, world, playerId, now);
            if (!character) {
                return Prepared::refuse("-1");
            }
            // The caller's refusal is asked before the insights, so a character barred from
            // creating gets that answer even when it also carries no insight.
            if (ByteSet refused = refusal(stores, *character); !refused.empty()) {
                return Prepared::refuse(std::move(refused));
            }
            Prepared prepared;
            prepared.insights = cultivationWork::insightList(stores, world.items, playerId, Kind::INSIGHT_TYPE);
            if (prepared.insights.empty()) {
                Prepared refused = Prepared::refuse(noInsights);
                refused.lacksInsights = true;
                return refused;
            }
            prepared.comprehension = cultivationWork::comprehension(world, *character);
            prepared.cultivation = character->cultivation;
            return prepared;
        },
        [call, playerId, answer = std::move(answer)](std::optional<Prepared> prepared) {
            // Notices go out before the reply, for refusals and offers alike; a failed store run
            // sends no notice and answers -1.
            if (prepared) {
                explainCreation<Kind>(call, *prepared);
            }
            if (!prepared || !prepared->refusal.empty()) {
                call->reply->send(prepared ? prepared->refusal : ByteSet("-1"));
                return;
            }
            const auto& rules = Kind::rules(call->ctx.game.world());
            // Key 0 stands for the creation, which has no slot or id yet; the offer fixes the
            // attempt against the creation's total and the character's comprehension.
            const auto attempt = meditationSteps::offer(call->ctx.game, playerId, Kind::CREATE, 0, rules.create.total,
                                                        prepared->comprehension);
            call->reply->send(answer(prepared->insights, attempt));
        });
}

template <class Kind>
bool payForCreation(Stores& stores, const World& world, StoredCharacter& character, int64_t insight) {
    // Cultivation is spent first and may refuse; the take is expected to fail only if the
    // insights, checked earlier, are gone, and its throw then undoes the spend along with the rest
    // of the work.
    const auto& create = Kind::rules(world).create;
    if (!cultivationWork::spend(stores, character, create.cultivation)) {
        return false;
    }
    if (!stores.backpacks.take(character.playerId, insight, create.insights)) {
        throw failure<Kind>("insights could not be taken");
    }
    return true;
}

// Answers the mode, the level's total and the progress; e.g. a record at a level with total 1000
// and progress 300, being cultivated, gives the cultivate mode's value, 1000 and 300.
template <class Kind> void information(const CallPtr& call) {
    const int64_t key = keyOf<Kind>(*call);
    if (key == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const auto& rules = Kind::rules(call->ctx.game.world());
    answerFromStore(call, "-1", [playerId, key, &rules](Stores& stores) {
        const auto r = Kind::find(stores, playerId, key);
        if (!r) {
            return ByteSet("-1");
        }
        return joined({decimal(static_cast<int64_t>(modeOf<Kind>(rules, *r))),
                       decimal(cultivationRules::levelTotal(rules.levels, r->level)), decimal(r->progress)},
                      separators::FIELD_SEPARATOR);
    });
}

template <class Kind> void pourable(const CallPtr& call) {
    const int64_t key = keyOf<Kind>(*call);
    if (key == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    answerFromStore(call, "-1", [playerId, key, now, &world](Stores& stores) {
        const auto& rules = Kind::rules(world);
        const auto r = Kind::find(stores, playerId, key);
        const auto character = cultivationWork::settled(stores, world, playerId, now);
        if (!r || !character) {
            return ByteSet("-1");
        }
        // 0, unlike -1, means the record exists but nothing may be poured into it now.
        if (modeOf<Kind>(rules, *r) != LevelMode::Cultivate) {
            return ByteSet("0");
        }
        // Room is what the level still takes: with a total of 1000, progress of 700 and 500
        // cultivation held it answers 300, and with 200 held it answers 200.
        const int64_t room = cultivationRules::levelTotal(rules.levels, r->level) - r->progress;
        return decimal(std::clamp<int64_t>(character->cultivation, 0, room));
    });
}

template <class Kind> void cultivate(const CallPtr& call) {
    // Expects exactly three fields (id, key, amount); a wrong count leaves key 0 and no amount,
    // and both are refused.
    const auto parts = fields(call->request.data, separators::FIELD_SEPARATOR);
    const int64_t key = parts.size() == 3 ? positive(parts[1]) : 0;
    const auto amount = parts.size() == 3 ? cultivationWork::amount(parts[2]) : std::nullopt;
    if (!Kind::validKey(key) || !amount || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return;
    }
    // An amount that parses but is not positive answers -3, which keeps it apart from malformed
    // data.
    if (*amount <= 0) {
        call->reply->send("-3");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    characterRequests::markPresence(*call);
    answerFromStore(call, "-1", [playerId, key, now, poured = *amount, &world](Stores& stores) {
        const auto& rules = Kind::rules(world);
        auto r = Kind::find(stores, playerId, key);
        auto character = cultivationWork::settled(stores, world, playerId, now);
        if (!r || !character) {
            return ByteSet("-1");
        }
        // With a total of 1000 and progress of 900, pouring 150 answers -3, while pouring 100
        // fills the level exactly.
        const int64_t room = cultivationRules::levelTotal(rules.levels, r->level) - r->progress;
        if (modeOf<Kind>(rules, *r) != LevelMode::Cultivate || poured > room) {
            return ByteSet("-3");
        }
        // Spending comes after every check that answers without a change, so a -3 never costs
        // cultivation; -2 means the character holds less than `poured`.
        if (!cultivationWork::spend(stores, *character, poured)) {
            return ByteSet("-2");
        }
        // The level is not raised here; in this file a level rises only through breakthrough.
        r->progress += poured;
        // A store failure after the spend throws instead of answering, because every check before
        // it passed.
        if (!Kind::store(stores, playerId, *r)) {
            throw failure<Kind>("cultivation could not be stored");
        }
        return ByteSet("1");
    });
}

template <class Kind> void breakthroughOffer(const CallPtr& call) {
    const int64_t key = keyOf<Kind>(*call);
    if (key == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    characterRequests::markPresence(*call);
    call->ctx.store.run<Prepared>(
        [playerId, key, now, &world](Stores& stores) {
            const auto& rules = Kind::rules(world);
            const auto r = Kind::find(stores, playerId, key);
            const auto character = cultivationWork::settled(stores, world, playerId, now);
            // No record, no character or a level not due for breakthrough all give -1; -2 is kept
            // for carrying no insight of the kind.
            if (!r || !character || modeOf<Kind>(rules, *r) != LevelMode::Breakthrough) {
                return Prepared::refuse("-1");
            }
            Prepared prepared;
            prepared.insights = cultivationWork::insightList(stores, world.items, playerId, Kind::INSIGHT_TYPE);
            if (prepared.insights.empty()) {
                return Prepared::refuse("-2");
            }
            prepared.comprehension = cultivationWork::comprehension(world, *character);
            prepared.level = r->level;
            return prepared;
        },
        [call, playerId, key](std::optional<Prepared> prepared) {
            if (!prepared || !prepared->refusal.empty()) {
                call->reply->send(prepared ? prepared->refusal : ByteSet("-1"));
                return;
            }
            const auto& levels = Kind::rules(call->ctx.game.world()).levels;
            // Unlike creation, the attempt is tied to the key, and the later breakthrough request
            // must repeat that key to be granted.
            const auto attempt = meditationSteps::offer(call->ctx.game, playerId, Kind::BREAK, key,
                                                        levels.breakthroughTotal, prepared->comprehension);
            call->reply->send(joined(
                {prepared->insights, decimal(cultivationRules::maxInsights(levels, prepared->level)),
                 decimal(attempt.total), decimal(attempt.step), ByteSet(cultivationWork::outcome(attempt.success))},
                separators::FIELD_SEPARATOR));
        });
}

template <class Kind> void insightCount(const CallPtr& call) {
    const auto parts = fields(call->request.data, separators::FIELD_SEPARATOR);
    const int64_t insight = parts.size() == 2 ? positive(parts[1]) : 0;
    // insight <= 0 also covers a wrong field count, and it is tested before parts[0] is read.
    if (insight <= 0 || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const ItemCatalog& items = call->ctx.game.world().items;
    answerFromStore(call, "-1", [playerId, insight, &items](Stores& stores) {
        // An item that is not an insight of this kind counts as none and answers -2, just like an
        // empty backpack.
        const int64_t held = cultivationWork::isInsight(items, insight, Kind::INSIGHT_TYPE)
                                 ? stores.backpacks.quantity(playerId, insight)
                                 : 0;
        return held > 0 ? decimal(held) : ByteSet("-2");
    });
}

template <class Kind> void breakthrough(const CallPtr& call) {
    const auto parts = fields(call->request.data, separators::FIELD_SEPARATOR);
    const int64_t key = parts.size() == 4 ? positive(parts[1]) : 0;
    const int64_t insight = parts.size() == 4 ? positive(parts[2]) : 0;
    const auto count = parts.size() == 4 ? cultivationWork::amount(parts[3]) : std::nullopt;
    // The count must parse and be positive; a missing or 0 count is malformed (-1), not -3.
    if (!Kind::validKey(key) || !count || *count <= 0 || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    characterRequests::markPresence(*call);
    // grant runs the closure only for a due, successful offer made for this key, and answers -2
    // otherwise.
    meditationSteps::grant(call, Kind::BREAK, key, "-2",
                           [playerId, key, insight, fused = *count, &world](Stores& stores) {
                               const auto& rules = Kind::rules(world);
                               auto r = Kind::find(stores, playerId, key);
                               if (!r || modeOf<Kind>(rules, *r) != LevelMode::Breakthrough) {
                                   return ByteSet("-2");
                               }
                               // Nothing is taken until -2 to -4 are ruled out, so each of those
                               // refusals leaves the store unchanged.
                               if (fused > cultivationRules::maxInsights(rules.levels, r->level)) {
                                   return ByteSet("-3");
                               }
                               if (!cultivationWork::isInsight(world.items, insight, Kind::INSIGHT_TYPE) ||
                                   stores.backpacks.quantity(playerId, insight) <= 0) {
                                   return ByteSet("-4");
                               }
                               if (!stores.backpacks.take(playerId, insight, fused)) {
                                   return ByteSet("-5");
                               }
                               // Rising a level resets progress to 0 and folds the insight into
                               // r->insights through withKind.
                               r->level += 1;
                               r->progress = 0;
                               r->insights = cultivationWork::withKind(r->insights, insight);
                               if (!Kind::store(stores, playerId, *r)) {
                                   throw failure<Kind>("a breakthrough could not be stored");
                               }
                               return ByteSet("1");
                           });
}

// Explicit instantiations keep the template bodies in this file; every public template is built
// for both kinds, so a new public template must be listed here too.
#define QP_GROWTH_REQUESTS(Kind)                                                                                       \
    template int64_t keyOf<Kind>(const Call&, ByteView);                                                               \
    template void creationOffer<Kind>(const CallPtr&, CreationRefusal, ByteView, CreationAnswer);                      \
    template bool payForCreation<Kind>(Stores&, const World&, StoredCharacter&, int64_t);                              \
    template void information<Kind>(const CallPtr&);                                                                   \
    template void pourable<Kind>(const CallPtr&);                                                                      \
    template void cultivate<Kind>(const CallPtr&);                                                                     \
    template void breakthroughOffer<Kind>(const CallPtr&);                                                             \
    template void insightCount<Kind>(const CallPtr&);                                                                  \
    template void breakthrough<Kind>(const CallPtr&);

QP_GROWTH_REQUESTS(TechniqueGrowth)
QP_GROWTH_REQUESTS(GreatDaoGrowth)

#undef QP_GROWTH_REQUESTS

} // namespace qp::server::growthRequests
