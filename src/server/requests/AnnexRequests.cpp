/*
 * Answers the requests about a building's annexes: asking about an annex kind, opening the
 * expansion form ("23"), pouring materials in, taking them out, and building the annex ("70"). Two
 * per-player entries in Game tie these together. annexChoices is written when the form opens with
 * a list, and pour, withdraw and create read it. annexRefreshes is marked after a withdrawal. Each
 * request runs its checks and changes as work on Stores; the store.run callbacks then update the
 * in-memory game and answer, with -1 for an empty result.
 */
#include "server/requests/AnnexRequests.h"

#include "protocol/Separators.h"
#include "server/building/BuildingRules.h"
#include "server/character/CharacterRules.h"
#include "server/requests/CharacterRequests.h"
#include "server/requests/MaterialSteps.h"
#include "server/social/Notices.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

#include <stdexcept>

namespace qp::server::annexRequests {
namespace {

using namespace materialSteps;

// Stored as the story when field 5 is empty.
const char* const NO_STORY = "暂无背景描述...";

// "22"/"23" read: the annex kind and the place asked about; nothing when malformed.
struct AnnexAsk {
    const Construction::Annex* annex = nullptr;
    std::string place;
};

// Field 3 is the kind, one or two digits, looked up in the world's construction; field 2 is the
// place. "7" asks for annex(7). "123" and "x1" are refused without a lookup, and so is any kind
// that annex() does not know.
std::optional<AnnexAsk> readAnnexAsk(const Call& call, const FieldList& fields) {
    const ByteSet kind = fields.bytes(3);
    const Construction::Annex* annex =
        kind.size() <= 2 && isDigits(kind) ? call.ctx.game.world().construction.annex(toInt64(kind)) : nullptr;
    if (!annex) {
        return std::nullopt;
    }
    return AnnexAsk{annex, std::string(fields.bytes(2))};
}

std::optional<AnnexAsk> readAnnexAsk(const Call& call) {
    const auto fields = fieldsOf(call, 3);
    return fields ? readAnnexAsk(call, *fields) : std::nullopt;
}

// "-1" when the player is not at `place`, "-2" outside a building of its own, "-3" without the
// item the annex needs; empty when the annex may be worked on.
ByteSet annexRefusal(Stores& stores, const BuildingBook& book, int64_t playerId, const AnnexAsk& ask) {
    // The checks run in this order, so a player standing elsewhere gets -1 even for a building of
    // its own. This runs inside store work and reads the character's place from the store.
    const auto character = stores.characters.find(playerId);
    if (!character || character->place != ask.place) {
        return "-1";
    }
    const Building* building = book.building(ask.place);
    if (!building || building->owner != playerId) {
        return "-2";
    }
    if (!stores.backpacks.holds(playerId, ask.annex->needs)) {
        return "-3";
    }
    return {};
}

// A limit of 0 or less means no limit. With a limit of 3, a building that holds 3 annexes is full.
bool full(Stores& stores, const Construction& construction, const Building& building) {
    return construction.annexLimit > 0 && stores.annexes.countIn(building.id) >= construction.annexLimit;
}

// The refusal texts can only say "the backpack lacks what it needs": the chat names it.
void explainNeeds(const Call& call, const Construction::Annex& annex) {
    // Sent to the player as a notice after a -3 or -5 reply. It names the needed item through
    // itemAndWhere.
    notices::tell(call.ctx, call.session->playerId,
                  gbk("扩建“") + annex.name + gbk("”须随身带着") + call.ctx.game.world().itemAndWhere(annex.needs) +
                      gbk("，附属建成时用去一份。"));
}

// "70" read: the annex as asked for, with the texts checked; nothing when malformed.
struct NewAnnex {
    AnnexAsk ask;
    Annex annex;
    ByteSet nameKey;
};

// Fields 2 and 3 are read as for "23". Field 4 is the name, 5 the story (NO_STORY when empty), 6
// the outside link ("0" when empty) and 7 the inside link. Any text the rules refuse makes the
// whole request count as malformed.
std::optional<NewAnnex> readNewAnnex(const Call& call) {
    const auto fields = fieldsOf(call, 7);
    const auto ask = fields ? readAnnexAsk(call, *fields) : std::nullopt;
    if (!ask) {
        return std::nullopt;
    }
    NewAnnex made{*ask, {}, {}};
    Annex& a = made.annex;
    a.kind = ask->annex->kind;
    a.name = fields->bytes(4);
    a.story = fields->bytes(5).empty() ? gbk(NO_STORY) : fields->bytes(5);
    a.outsideLink = fields->bytes(6).empty() ? ByteSet("0") : fields->bytes(6);
    a.insideLink = fields->bytes(7);
    if (!characterRules::validName(a.name) || !buildingRules::validStory(a.story) ||
        !buildingRules::validOutsideLink(a.outsideLink) || !buildingRules::validInsideLink(a.insideLink)) {
        return std::nullopt;
    }
    made.nameKey = characterRules::nameKey(a.name);
    return made;
}

} // namespace

// Never answers yes: when every check in annexRefusal passes, the reply is -4. A failed work
// answers -1.
void chooseAnnex(const CallPtr& call) {
    const auto ask = readAnnexAsk(*call);
    if (!ask) {
        call->reply->send("-1");
        return;
    }
    const BuildingBook& book = call->ctx.game.buildings();
    const int64_t playerId = call->session->playerId;
    call->ctx.store.run<ByteSet>(
        [&book, playerId, ask = *ask](Stores& stores) -> ByteSet {
            const ByteSet refusal = annexRefusal(stores, book, playerId, ask);
            return refusal.empty() ? ByteSet("-4") : refusal;
        },
        [call, ask = *ask](std::optional<ByteSet> reply) {
            call->reply->send(reply ? *reply : ByteSet("-1"));
            // An empty optional compares unequal here, so a failed work sends no notice.
            if (reply == ByteSet("-3")) {
                explainNeeds(*call, *ask.annex);
            }
        });
}

void openAnnex(const CallPtr& call) {
    const auto ask = readAnnexAsk(*call);
    if (!ask) {
        call->reply->send("-1");
        return;
    }
    characterRequests::markPresence(*call);
    Game& game = call->ctx.game;
    const int64_t playerId = call->session->playerId;
    // A form that opens lists nothing held, so what an earlier one left comes back first.
    const bool opens = game.annexRefreshes().erase(playerId) == 0;
    call->ctx.store.run<ByteSet>(
        [&game, playerId, opens, ask = *ask](Stores& stores) -> ByteSet {
            // Every refusal from annexRefusal becomes -1 here. building below is not null, because
            // that check passed.
            if (!annexRefusal(stores, game.buildings(), playerId, ask).empty()) {
                return "-1";
            }
            const Building* building = game.buildings().building(ask.place);
            if (full(stores, game.world().construction, *building)) {
                return "-2";
            }
            // opens is false when erase found a withdrawal's mark. The form is then only being
            // refreshed, and held materials stay where they are. The mark is used up either way.
            if (opens) {
                returnHeld(stores, game.world().items, playerId, ask.place, ask.annex->kind);
            }
            const World::Place* place = game.world().findPlace(ask.place);
            // The list shows the place's picture, or the construction picture when the world has
            // no such place.
            return opening(game, place ? place->picture : game.world().construction.picture, ask.annex->materialCap,
                           stores.backpacks.list(playerId));
        },
        [call, &game, playerId, ask = *ask](std::optional<ByteSet> reply) {
            // Only a reply that carries a list records the choice. -1 and -2 leave any earlier
            // choice as it was.
            if (reply && reply->find(separators::FIELD_SEPARATOR) != ByteSet::npos) {
                game.annexChoices()[playerId] = {ask.place, ask.annex->kind};
            }
            call->reply->send(reply ? *reply : ByteSet("-1"));
        });
}

// The annex the player's expansion form chose, with the player's presence marked; none, and -1
// answered, when the request did not read or no expansion form is open.
template <typename Ask>
std::optional<Game::AnnexChoice> chosenAnnex(const CallPtr& call, const std::optional<Ask>& ask) {
    // Works for the results of both readPour and readWithdraw, since it only tests whether they
    // hold a value.
    const auto& choices = call->ctx.game.annexChoices();
    const auto choice = choices.find(call->session->playerId);
    if (!ask || choice == choices.end()) {
        call->reply->send("-1");
        return std::nullopt;
    }
    characterRequests::markPresence(*call);
    return choice->second;
}

void pourIntoAnnex(const CallPtr& call) {
    const auto ask = readPour(*call);
    Game& game = call->ctx.game;
    const int64_t playerId = call->session->playerId;
    const auto chosen = chosenAnnex(call, ask);
    if (!chosen) {
        return;
    }
    const Construction::Annex* annex = game.world().construction.annex(chosen->kind);
    // An annex kind the world no longer knows gives kind 0 and cap 0, and the work refuses that
    // with -3.
    const Target target{chosen->building, annex ? annex->kind : 0, annex ? annex->materialCap : 0};
    const World& world = game.world();
    const BuildingBook& book = game.buildings();
    replyWith(call, [&world, &book, playerId, target, ask = *ask](Stores& stores) -> ByteSet {
        const auto character = stores.characters.find(playerId);
        const Building* building = book.building(target.place);
        // Checked again in the store: the character must still stand in the chosen building and
        // own it.
        if (!character || character->place != ByteView(target.place) || !building || building->owner != playerId ||
            target.annex == 0) {
            return "-3";
        }
        return pour(stores, world.items, playerId, target, ask.stackId, ask.quantity);
    });
}

void createAnnex(const CallPtr& call) {
    const auto asked = readNewAnnex(*call);
    if (!asked) {
        call->reply->send("-1");
        return;
    }
    characterRequests::markPresence(*call);
    Game& game = call->ctx.game;
    const int64_t playerId = call->session->playerId;
    const auto choice = game.annexChoices().find(playerId);
    // Read from the in-memory choice before the work runs. The form must have been opened for this
    // very building and kind; otherwise the work answers -2.
    const bool chosen = choice != game.annexChoices().end() && choice->second.building == asked->ask.place &&
                        choice->second.kind == asked->annex.kind;
    const int64_t now = call->ctx.wallClock();
    struct Made {
        ByteSet refusal;
        Annex annex;
    };
    // Refusals in this order: -2 when the annex was not chosen, the player is elsewhere, or the
    // player is not the owner; -6 when the building is full; -4 for too few materials; -5 without
    // the needed item; -3 when create makes nothing.
    call->ctx.store.run<Made>(
        [&game, playerId, chosen, now, asked = *asked](Stores& stores) -> Made {
            const World& world = game.world();
            const auto character = stores.characters.find(playerId);
            const Building* building = game.buildings().building(asked.ask.place);
            if (!chosen || !character || character->place != asked.ask.place || !building ||
                building->owner != playerId) {
                return {"-2", {}};
            }
            if (full(stores, world.construction, *building)) {
                return {"-6", {}};
            }
            const int64_t kind = asked.annex.kind;
            // The total counts the materials this player has poured for this kind at this place.
            if (stores.foundations.total(playerId, asked.ask.place, kind) < world.construction.minMaterials) {
                return {"-4", {}};
            }
            if (!stores.backpacks.holds(playerId, asked.ask.annex->needs)) {
                return {"-5", {}};
            }
            Annex annex = asked.annex;
            annex.building = building->id;
            annex.owner = playerId;
            const auto made = stores.annexes.create(annex, asked.nameKey, now);
            if (!made) {
                return {"-3", {}};
            }
            // Both throws come after the annex row is made, and they end the work rather than
            // answer a refusal code.
            if (!stores.backpacks.take(playerId, asked.ask.annex->needs, 1)) {
                throw std::runtime_error("annexes: the needed item could not be used");
            }
            stores.foundations.clear(playerId, asked.ask.place, kind);
            // The owner's place becomes the new annex's key.
            if (!stores.characters.setPlace(playerId, made->key())) {
                throw std::runtime_error("annexes: the owner could not enter the new annex");
            }
            return {{}, *made};
        },
        [call, &game, playerId, asked = *asked](std::optional<Made> made) {
            if (!made) {
                call->reply->send("-1");
                return;
            }
            if (!made->refusal.empty()) {
                call->reply->send(made->refusal);
                // A -4 or -5 reply is followed by a notice: the least number of materials needed,
                // or the item needed.
                if (made->refusal == "-4") {
                    notices::tell(call->ctx, playerId,
                                  gbk("附属至少要 ") + decimal(game.world().construction.minMaterials) +
                                      gbk(" 份建材：先选建材、填数量，再点“添加”。"));
                } else if (made->refusal == "-5") {
                    explainNeeds(*call, *asked.ask.annex);
                }
                return;
            }
            // The in-memory book learns of the annex only after the work succeeded. The choice is
            // erased, so building another annex needs the form opened again. The reply is the new
            // annex's key.
            game.buildings().addAnnex(made->annex);
            game.annexChoices().erase(playerId);
            spdlog::info("buildings: player {} added annex {} (kind {}) to building {}", playerId, made->annex.id,
                         made->annex.kind, made->annex.building);
            call->reply->send(ByteSet(made->annex.key()));
            const Construction::Annex& kind = *asked.ask.annex;
            ByteSet text = gbk("附属“") + made->annex.name + gbk("”已建成，在建筑里“展开”便能找到。");
            // Adds at most one extra sentence: about gathering when the kind grows something,
            // otherwise about inscriptions when it has any.
            if (!kind.grows.empty()) {
                text += gbk("此处可“资源”采集，只有主人能采。");
            } else if (kind.inscriptions > 0) {
                text += gbk("在此“附近大喊”的话会刻上石壁，“信息”可读。");
            }
            notices::tell(call->ctx, playerId, text);
        });
}

void withdrawFromAnnex(const CallPtr& call) {
    const auto ask = readWithdraw(*call);
    Game& game = call->ctx.game;
    const int64_t playerId = call->session->playerId;
    const auto choice = chosenAnnex(call, ask);
    if (!choice) {
        return;
    }
    const Game::AnnexChoice chosen = *choice;
    // Only the character's place is checked here. withdraw receives the chosen building and kind
    // along with the request.
    auto work = [&game, playerId, chosen, ask = *ask](Stores& stores) -> ByteSet {
        const auto character = stores.characters.find(playerId);
        if (!character || character->place != ByteView(chosen.building)) {
            return "-1";
        }
        return withdraw(stores, game.world().items, playerId, chosen.building, chosen.kind, ask);
    };
    // The form asks "23" again after a withdrawal: that one must leave its other rows held.
    call->ctx.store.run<ByteSet>(std::move(work), [call, &game, playerId](std::optional<ByteSet> reply) {
        // A reply with a list marks the player, so the form's next "23" skips returnHeld.
        if (reply && reply->find(separators::FIELD_SEPARATOR) != ByteSet::npos) {
            game.annexRefreshes().insert(playerId);
        }
        call->reply->send(reply ? *reply : "-1");
    });
}

} // namespace qp::server::annexRequests
