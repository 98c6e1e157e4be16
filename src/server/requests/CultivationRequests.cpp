#include "server/requests/CultivationRequests.h"

#include "protocol/Separators.h"
#include "server/cultivation/CultivationWork.h"
#include "server/requests/CharacterRequests.h"
#include "server/requests/MeditationSteps.h"
#include "server/requests/StoreAnswer.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace qp::server::cultivationRequests {
namespace {

using cultivationWork::fields;
using cultivationWork::joined;
using cultivationWork::positive;
using Purpose = Meditations::Purpose;

constexpr int64_t INSIGHT_TYPE = CultivationRules::TECHNIQUE_INSIGHT_TYPE;
constexpr std::size_t MAX_DESCRIPTION_BYTES = 500;

const CultivationRules::Techniques& rulesOf(const Call& call) {
    return call.ctx.game.world().cultivationRules.techniques;
}

bool techniqueSlot(int64_t slot) {
    return slot >= 1 && slot <= CultivationRules::TECHNIQUE_SLOTS;
}

// The slot of a request "id |&| slot |&|" whose id is the player's; 0 when malformed.
int64_t slotOf(const Call& call, ByteView separator = separators::FIELD_SEPARATOR) {
    const auto parts = fields(call.request.data, separator);
    if (parts.size() != 2 || !call.speaksFor(parts[0])) {
        return 0;
    }
    const int64_t slot = positive(parts[1]);
    return techniqueSlot(slot) ? slot : 0;
}

LevelMode modeOf(const CultivationRules::Techniques& rules, const Technique& t) {
    return cultivationRules::mode(rules.levels, t.level, t.progress);
}

// What an offer needs from the store: a refusal, or the insights and the 悟性 (and the level).
struct Prepared {
    static Prepared refuse(ByteSet answer) {
        Prepared refused;
        refused.refusal = std::move(answer);
        return refused;
    }
    ByteSet refusal;
    ByteSet insights;
    int64_t comprehension = 0;
    int64_t level = 1;
};

} // namespace

void createOffer(const CallPtr& call) {
    if (!call->speaksFor(call->request.data)) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    characterRequests::markPresence(*call);
    call->ctx.store.run<Prepared>(
        [playerId, now, &world](Stores& stores) {
            const auto& rules = world.cultivationRules.techniques;
            const auto character = cultivationWork::settled(stores, world, playerId, now);
            if (!character) {
                return Prepared::refuse("-1");
            }
            if (character->realm < rules.create.minRealm) {
                return Prepared::refuse("-2" + ByteSet(separators::FIELD_SEPARATOR) +
                                        world.realm(rules.create.minRealm).name);
            }
            Prepared prepared;
            prepared.insights = cultivationWork::insightList(stores, world.items, playerId, INSIGHT_TYPE);
            if (prepared.insights.empty()) {
                return Prepared::refuse("-3");
            }
            prepared.comprehension = cultivationWork::comprehension(world, *character);
            return prepared;
        },
        [call, playerId](std::optional<Prepared> prepared) {
            if (!prepared || !prepared->refusal.empty()) {
                call->reply->send(prepared ? prepared->refusal : ByteSet("-1"));
                return;
            }
            const auto& rules = rulesOf(*call);
            const auto attempt = meditationSteps::offer(call->ctx.game, playerId, Purpose::CreateTechnique, 0,
                                                        rules.create.total, prepared->comprehension);
            call->reply->send(joined({"1", prepared->insights, decimal(rules.create.cultivation),
                                      decimal(rules.create.insights), decimal(attempt.total),
                                      ByteSet(cultivationWork::outcome(attempt.success)), decimal(attempt.step)},
                                     separators::FIELD_SEPARATOR));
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
    const int64_t insight = positive(parts[4]);
    technique.slot = positive(parts[5]);
    if (!cultivationRules::validName(technique.name) || !cultivationRules::validLinkOrEmpty(technique.icon) ||
        !cultivationRules::validDescription(technique.description, MAX_DESCRIPTION_BYTES) ||
        !techniqueSlot(technique.slot)) {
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
                               if (stores.techniques.find(playerId, technique.slot)) {
                                   return ByteSet(stores.techniques.freeSlot(playerId) ? "-5" : "-2");
                               }
                               const int64_t held = stores.backpacks.quantity(playerId, insight);
                               if (!cultivationWork::isInsight(world.items, insight, INSIGHT_TYPE) || held <= 0) {
                                   return ByteSet("-6");
                               }
                               if (held < rules.create.insights) {
                                   return ByteSet("-4");
                               }
                               if (!cultivationWork::spend(stores, *character, rules.create.cultivation)) {
                                   return ByteSet("-3");
                               }
                               if (!stores.backpacks.take(playerId, insight, rules.create.insights)) {
                                   throw std::runtime_error("techniques: insights could not be taken");
                               }
                               technique.insights = decimal(insight);
                               technique.creatorId = playerId;
                               technique.creatorName = character->name;
                               if (!stores.techniques.save(playerId, technique)) {
                                   throw std::runtime_error("techniques: a new technique could not be stored");
                               }
                               spdlog::debug("techniques: player {} created slot {}", playerId, technique.slot);
                               return ByteSet("1");
                           });
}

void information(const CallPtr& call) {
    const int64_t slot = slotOf(*call);
    if (slot == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const auto& rules = rulesOf(*call);
    answerFromStore(call, "-1", [playerId, slot, &rules](Stores& stores) {
        const auto t = stores.techniques.find(playerId, slot);
        if (!t) {
            return ByteSet("-1");
        }
        return joined({decimal(static_cast<int64_t>(modeOf(rules, *t))),
                       decimal(cultivationRules::levelTotal(rules.levels, t->level)), decimal(t->progress)},
                      separators::FIELD_SEPARATOR);
    });
}

void pourable(const CallPtr& call) {
    const int64_t slot = slotOf(*call);
    if (slot == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    answerFromStore(call, "-1", [playerId, slot, now, &world](Stores& stores) {
        const auto& rules = world.cultivationRules.techniques;
        const auto t = stores.techniques.find(playerId, slot);
        const auto character = cultivationWork::settled(stores, world, playerId, now);
        if (!t || !character) {
            return ByteSet("-1");
        }
        if (modeOf(rules, *t) != LevelMode::Cultivate) {
            return ByteSet("0");
        }
        const int64_t room = cultivationRules::levelTotal(rules.levels, t->level) - t->progress;
        return decimal(std::clamp<int64_t>(character->cultivation, 0, room));
    });
}

void cultivate(const CallPtr& call) {
    const auto parts = fields(call->request.data, separators::FIELD_SEPARATOR);
    const int64_t slot = parts.size() == 3 ? positive(parts[1]) : 0;
    const auto amount = parts.size() == 3 ? cultivationWork::amount(parts[2]) : std::nullopt;
    if (!techniqueSlot(slot) || !amount || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return;
    }
    if (*amount <= 0) {
        call->reply->send("-3");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    characterRequests::markPresence(*call);
    answerFromStore(call, "-1", [playerId, slot, now, poured = *amount, &world](Stores& stores) {
        const auto& rules = world.cultivationRules.techniques;
        auto t = stores.techniques.find(playerId, slot);
        auto character = cultivationWork::settled(stores, world, playerId, now);
        if (!t || !character) {
            return ByteSet("-1");
        }
        const int64_t room = cultivationRules::levelTotal(rules.levels, t->level) - t->progress;
        if (modeOf(rules, *t) != LevelMode::Cultivate || poured > room) {
            return ByteSet("-3");
        }
        if (!cultivationWork::spend(stores, *character, poured)) {
            return ByteSet("-2");
        }
        t->progress += poured;
        if (!stores.techniques.save(playerId, *t)) {
            throw std::runtime_error("techniques: cultivation could not be stored");
        }
        return ByteSet("1");
    });
}

void breakthroughOffer(const CallPtr& call) {
    const int64_t slot = slotOf(*call);
    if (slot == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    characterRequests::markPresence(*call);
    call->ctx.store.run<Prepared>(
        [playerId, slot, now, &world](Stores& stores) {
            const auto& rules = world.cultivationRules.techniques;
            const auto t = stores.techniques.find(playerId, slot);
            const auto character = cultivationWork::settled(stores, world, playerId, now);
            if (!t || !character || modeOf(rules, *t) != LevelMode::Breakthrough) {
                return Prepared::refuse("-1");
            }
            Prepared prepared;
            prepared.insights = cultivationWork::insightList(stores, world.items, playerId, INSIGHT_TYPE);
            if (prepared.insights.empty()) {
                return Prepared::refuse("-2");
            }
            prepared.comprehension = cultivationWork::comprehension(world, *character);
            prepared.level = t->level;
            return prepared;
        },
        [call, playerId, slot](std::optional<Prepared> prepared) {
            if (!prepared || !prepared->refusal.empty()) {
                call->reply->send(prepared ? prepared->refusal : ByteSet("-1"));
                return;
            }
            const auto& levels = rulesOf(*call).levels;
            const auto attempt = meditationSteps::offer(call->ctx.game, playerId, Purpose::BreakTechnique, slot,
                                                        levels.breakthroughTotal, prepared->comprehension);
            call->reply->send(joined(
                {prepared->insights, decimal(cultivationRules::maxInsights(levels, prepared->level)),
                 decimal(attempt.total), decimal(attempt.step), ByteSet(cultivationWork::outcome(attempt.success))},
                separators::FIELD_SEPARATOR));
        });
}

void insightCount(const CallPtr& call) {
    const auto parts = fields(call->request.data, separators::FIELD_SEPARATOR);
    const int64_t insight = parts.size() == 2 ? positive(parts[1]) : 0;
    if (insight <= 0 || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const ItemCatalog& items = call->ctx.game.world().items;
    answerFromStore(call, "-1", [playerId, insight, &items](Stores& stores) {
        const int64_t held =
            cultivationWork::isInsight(items, insight, INSIGHT_TYPE) ? stores.backpacks.quantity(playerId, insight) : 0;
        return held > 0 ? decimal(held) : ByteSet("-2");
    });
}

void breakthrough(const CallPtr& call) {
    const auto parts = fields(call->request.data, separators::FIELD_SEPARATOR);
    const int64_t slot = parts.size() == 4 ? positive(parts[1]) : 0;
    const int64_t insight = parts.size() == 4 ? positive(parts[2]) : 0;
    const auto count = parts.size() == 4 ? cultivationWork::amount(parts[3]) : std::nullopt;
    if (!techniqueSlot(slot) || !count || *count <= 0 || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    characterRequests::markPresence(*call);
    meditationSteps::grant(call, Purpose::BreakTechnique, slot, "-2",
                           [playerId, slot, insight, fused = *count, &world](Stores& stores) {
                               const auto& rules = world.cultivationRules.techniques;
                               auto t = stores.techniques.find(playerId, slot);
                               if (!t || modeOf(rules, *t) != LevelMode::Breakthrough) {
                                   return ByteSet("-2");
                               }
                               if (fused > cultivationRules::maxInsights(rules.levels, t->level)) {
                                   return ByteSet("-3");
                               }
                               const int64_t held = stores.backpacks.quantity(playerId, insight);
                               if (!cultivationWork::isInsight(world.items, insight, INSIGHT_TYPE) || held <= 0) {
                                   return ByteSet("-4");
                               }
                               if (!stores.backpacks.take(playerId, insight, fused)) {
                                   return ByteSet("-5");
                               }
                               t->level += 1;
                               t->progress = 0;
                               t->insights = cultivationWork::withKind(t->insights, insight);
                               if (!stores.techniques.save(playerId, *t)) {
                                   throw std::runtime_error("techniques: a breakthrough could not be stored");
                               }
                               return ByteSet("1");
                           });
}

void upgrade(const CallPtr& call) {
    const int64_t slot = slotOf(*call, separators::BAR_SEPARATOR);
    if (slot == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const auto& rules = rulesOf(*call);
    characterRequests::markPresence(*call);
    answerFromStore(call, "-1", [playerId, slot, &rules](Stores& stores) {
        auto t = stores.techniques.find(playerId, slot);
        if (!t) {
            return ByteSet("-1");
        }
        if (modeOf(rules, *t) != LevelMode::Upgrade) {
            return ByteSet("-3");
        }
        if (t->level >= rules.levels.maxLevel) {
            return ByteSet("-2");
        }
        t->level += 1;
        t->progress = 0;
        if (!stores.techniques.save(playerId, *t)) {
            throw std::runtime_error("techniques: an upgrade could not be stored");
        }
        return ByteSet("1");
    });
}

} // namespace qp::server::cultivationRequests
