/*
 * Handles the foundation and building requests "17" to "21". Each handler first checks its fields
 * on the calling side and refuses with "-1" early. It then marks the player present and runs one
 * store transaction through replyWith or store.run, and the transaction's result becomes the
 * reply. Game's foundationRefreshes set links a successful "20" to the next "17": the withdrawal
 * inserts the player, and that "17" erases the mark and skips returning held materials.
 * createBuilding changes Game's building list only in the store callback, after the transaction
 * has produced a building.
 */
#include "server/requests/BuildingRequests.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/building/AccessRules.h"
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

#include <algorithm>
#include <stdexcept>

namespace qp::server::buildingRequests {
namespace {

using namespace materialSteps;

// "18" and "24" must carry exactly this value as their third field; any other value answers -1
// before the store is touched.
constexpr ByteView OWNED_COUNT_CONSTANT = "3";

// The core materials and where they lie: "灵木（产于落霞林）、白玉石".
ByteSet coreMaterials(const World& world) {
    ByteSet list;
    for (const int64_t item : world.construction.coreItems) {
        // Puts the separator before each item except the first, so items A, B, C give "A、B、C".
        list += list.empty() ? ByteSet() : gbk("、");
        list += world.itemAndWhere(item);
    }
    return list;
}

// "21" answers -1 for any wrong field and the form can only say "something went wrong": the chat
// says which field it was.
void explainFault(const Call& call, buildingRules::Fault fault) {
    // Only the three faults below have a chat text; any other fault returns without telling the
    // player anything.
    const char* text = nullptr;
    switch (fault) {
    case buildingRules::Fault::Name:
        text = "建筑名称须为 1 到 16 个字，不能留空，也不能含空格、“|”或“/”。";
        break;
    case buildingRules::Fault::Link:
        text = "形象图链须以 http:// 或 https:// 开头，不用时留空即可。";
        break;
    case buildingRules::Fault::Story:
        text = "背景故事最多 1000 字，不能含“|”。";
        break;
    default:
        return;
    }
    notices::tell(call.ctx, call.session->playerId, gbk(text));
}

} // namespace

void openFoundation(const CallPtr& call) {
    const auto fields = fieldsOf(*call, 2);
    if (!fields) {
        call->reply->send("-1");
        return;
    }
    characterRequests::markPresence(*call);
    Game& game = call->ctx.game;
    const int64_t playerId = call->session->playerId;
    // A form that opens lists nothing, so what an earlier form left held here comes back to the
    // backpack (kinds without room stay held): the form and the server count the same materials.
    // The "17" after a withdrawal refreshes an open form, whose rows stay held.
    const bool opens = game.foundationRefreshes().erase(playerId) == 0;
    replyWith(call, [&game, playerId, opens, place = fields->bytes(2)](Stores& stores) -> ByteSet {
        const auto character = stores.characters.find(playerId);
        const Construction::Site* site = game.world().construction.site(std::string(place));
        // The player must stand at the place the request names, and that place must be a
        // construction site.
        if (!character || character->place != place || !site) {
            return "-1";
        }
        if (opens) {
            // Held materials are returned before the site-full check. A player whose site filled
            // up in the meantime still gets the materials back before the -2.
            returnHeld(stores, game.world().items, playerId, site->place, FoundationStore::FOUNDATION);
        }
        // The site is full once its building count reaches its limit; for example, with a limit of
        // 3, a fourth foundation is refused.
        if (stores.buildings.countAt(place) >= site->limit) {
            return "-2";
        }
        // When the site's place is missing from the world, the construction's shared picture is
        // shown instead.
        const World::Place* shown = game.world().findPlace(site->place);
        return opening(game, shown ? shown->picture : game.world().construction.picture, site->materialCap,
                       stores.backpacks.list(playerId));
    });
}

void ownedCount(const CallPtr& call) {
    const auto fields = fieldsOf(*call, 3);
    // A missing field list or an id that is not positive both leave stackId at 0 or below, and
    // both end in -1.
    const int64_t stackId = fields ? idOf(fields->bytes(2)) : 0;
    if (!fields || stackId <= 0 || fields->bytes(3) != OWNED_COUNT_CONSTANT) {
        call->reply->send("-1");
        return;
    }
    const ItemCatalog& items = call->ctx.game.world().items;
    const int64_t playerId = call->session->playerId;
    replyWith(call, [&items, playerId, stackId](Stores& stores) -> ByteSet {
        // The lookup is keyed by player as well as stack id, so another player's stack is not
        // found and answers -2.
        const auto stack = stores.backpacks.stack(playerId, stackId);
        if (!stack) {
            return "-2";
        }
        if (!isBuildingMaterial(items, stack->item)) {
            return "-3";
        }
        FieldList reply(separators::FIELD_SEPARATOR);
        reply.add(stack->id);
        reply.add(stack->quantity);
        return reply.build();
    });
}

void pourIntoFoundation(const CallPtr& call) {
    const auto ask = readPour(*call);
    if (!ask) {
        call->reply->send("-1");
        return;
    }
    characterRequests::markPresence(*call);
    const World& world = call->ctx.game.world();
    const int64_t playerId = call->session->playerId;
    replyWith(call, [&world, playerId, ask = *ask](Stores& stores) -> ByteSet {
        const auto character = stores.characters.find(playerId);
        if (!character) {
            return "-1";
        }
        // The site comes from where the character stands now, not from any request field.
        const Construction::Site* site = world.construction.site(std::string(character->place));
        // A full site answers -3, the same as a place that is not a site.
        if (!site || stores.buildings.countAt(site->place) >= site->limit) {
            return "-3";
        }
        const Target target{site->place, FoundationStore::FOUNDATION, site->materialCap};
        return pour(stores, world.items, playerId, target, ask.stackId, ask.quantity);
    });
}

void withdrawFromFoundation(const CallPtr& call) {
    const auto ask = readWithdraw(*call);
    if (!ask) {
        call->reply->send("-1");
        return;
    }
    characterRequests::markPresence(*call);
    Game& game = call->ctx.game;
    const ItemCatalog& items = game.world().items;
    const int64_t playerId = call->session->playerId;
    auto work = [&items, playerId, ask = *ask](Stores& stores) -> ByteSet {
        const auto character = stores.characters.find(playerId);
        // Withdraws from the foundation at the character's current place; a missing character
        // answers -1.
        return character ? withdraw(stores, items, playerId, character->place, FoundationStore::FOUNDATION, ask)
                         : ByteSet("-1");
    };
    // The form asks "17" again after a withdrawal: that one must leave its other rows held.
    call->ctx.store.run<ByteSet>(std::move(work), [call, &game, playerId](std::optional<ByteSet> reply) {
        // Only a successful withdrawal's reply contains the field separator; -1, -2 and a failed
        // store (no result) leave no refresh mark.
        if (reply && reply->find(separators::FIELD_SEPARATOR) != ByteSet::npos) {
            game.foundationRefreshes().insert(playerId);
        }
        call->reply->send(reply ? *reply : "-1");
    });
}

void createBuilding(const CallPtr& call) {
    ByteSet idField;
    // Besides the parsed building, readNewBuilding fills idField, which must then name the
    // session's player.
    const auto asked = buildingRules::readNewBuilding(call->request.data, idField);
    if (!asked || !call->speaksFor(idField)) {
        call->reply->send("-1");
        // The chat explanation goes only to a logged-in player, because notices are addressed by
        // player id.
        if (call->session->playerId > 0) {
            explainFault(*call, buildingRules::faultOf(call->request.data));
        }
        return;
    }
    characterRequests::markPresence(*call);
    Game& game = call->ctx.game;
    const World& world = game.world();
    // A building may not share its name with a place of the world either.
    const bool worldName = std::any_of(world.places.begin(), world.places.end(), [&](const World::Place& p) {
        return characterRules::nameKey(p.name) == asked->nameKey;
    });
    if (worldName) {
        call->reply->send("-3");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const int64_t now = call->ctx.wallClock();
    // An empty refusal means the building was made; building and tokens matter only then.
    struct Made {
        ByteSet refusal;
        Building building;
        int64_t tokens = 0;
    };
    call->ctx.store.run<Made>(
        [&world, playerId, now, asked = *asked](Stores& stores) -> Made {
            const auto character = stores.characters.find(playerId);
            const Construction::Site* site = world.construction.site(asked.place);
            if (!character || character->place != ByteView(asked.place) || !site) {
                return {"-1", {}};
            }
            if (stores.buildings.countAt(site->place) >= site->limit) {
                return {"-2", {}};
            }
            const auto held = stores.foundations.list(playerId, site->place, FoundationStore::FOUNDATION);
            int64_t total = 0;
            bool core = false;
            // total sums the quantities of every held kind, and core is set when any held kind is
            // core. For example, with a minimum of 10, holding 6 of one kind and 5 of a core kind
            // gives 11 and passes both checks.
            for (const HeldMaterial& m : held) {
                total += m.quantity;
                core = core || world.construction.isCore(m.item);
            }
            // Too few materials and a full site both answer -2.
            if (total < world.construction.minMaterials) {
                return {"-2", {}};
            }
            if (!core) {
                return {"-4", {}};
            }
            Building building;
            building.owner = playerId;
            building.access = asked.access;
            building.site = site->place;
            building.name = asked.name;
            building.story = asked.story;
            building.outsideLink = asked.outsideLink;
            building.insideLink = asked.insideLink;
            // create gives nothing when the name key is already taken (-3). The foundation is
            // cleared only after a successful create, so a refusal leaves the materials held.
            const auto made = stores.buildings.create(building, asked.nameKey, now);
            if (!made) {
                return {"-3", {}};
            }
            stores.foundations.clear(playerId, site->place, FoundationStore::FOUNDATION);
            // The new place key is the building id in decimal. If the move fails, the throw gives
            // the work no result, and the callback then answers -1.
            if (!stores.characters.setPlace(playerId, decimal(made->id))) {
                throw std::runtime_error("buildings: the owner could not enter the new building");
            }
            // A building guarded by tokens hands its owner the first ones to give away.
            const Construction& c = world.construction;
            // No tokens are given unless the building is token-guarded and the world names a token
            // item; otherwise the count is whatever give hands out.
            const int64_t tokens = made->access == accessRules::TOKEN && c.tokenItem != 0
                                       ? stores.tokens.give(stores.backpacks, playerId, c.tokenItem, made->id,
                                                            c.tokensOnCreation, world.items.backpackCapacity)
                                       : 0;
            return {{}, *made, tokens};
        },
        [call, &game, playerId](std::optional<Made> made) {
            // No result from the store, whether a failure or a throw, answers -1.
            if (!made) {
                call->reply->send("-1");
                return;
            }
            if (!made->refusal.empty()) {
                call->reply->send(made->refusal);
                // Only the missing-core refusal is followed by a chat listing the core materials
                // and where they lie.
                if (made->refusal == "-4") {
                    notices::tell(call->ctx, playerId, gbk("核心建材可选：") + coreMaterials(game.world()) + gbk("。"));
                }
                return;
            }
            // The in-memory building list is updated here, after the store has made the building,
            // so a refusal or failure never adds one.
            game.buildings().add(made->building);
            spdlog::info("buildings: player {} raised building {} at {}", made->building.owner, made->building.id,
                         made->building.site);
            call->reply->send(decimal(made->building.id));
            if (made->building.access == accessRules::TOKEN) {
                // The token notice reports the count give actually handed out, which can be 0.
                notices::tell(call->ctx, playerId,
                              gbk("「") + made->building.name + gbk("」只许持令牌者进入，背包里多了 ") +
                                  decimal(made->tokens) +
                                  gbk(" 枚通行令牌，可赠予或交易给道友。建筑内“扩建”可添附属，“展开”可见附属。"));
            } else {
                notices::tell(call->ctx, playerId,
                              gbk("「") + made->building.name + gbk("」落成！建筑内“扩建”可添附属，“展开”可见附属。"));
            }
        });
}

} // namespace qp::server::buildingRequests
