/*
 * Serves the gathering requests: listing what the resources at the player's place have left,
 * starting a timed gathering and collecting its yield. startGathering looks the character up in
 * store work, then in the reply callback finds the resource, derives the duration from the 身法
 * saving and records the start in game.gatherings(). finishGathering goes on only when
 * gatherings().finish agrees, then runs gather as one store queue job. gather moves the yield from
 * the place into the backpack and credits cultivation for the ticks. An annex's resources are
 * listed and gathered only for their owner.
 */
#include "server/requests/GatheringRequests.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/character/CharacterGrowth.h"
#include "server/items/ItemReplies.h"
#include "server/requests/CharacterRequests.h"
#include "server/social/Notices.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace qp::server::gatheringRequests {
namespace {

// 18 digits always fit in int64 (at most 999…9 < 9.2e18), so toInt64 cannot overflow.
constexpr std::size_t MAX_ID_DIGITS = 18;
// One gathering tick; the 身法 saving is subtracted from each tick.
constexpr int64_t TICK_MS = 1000;

int64_t idOf(ByteView field) {
    // Non-digit or overlong fields give 0, which startGathering refuses outright.
    return isDigits(field) && field.size() <= MAX_ID_DIGITS ? toInt64(field) : 0;
}

// What the player's character offers a gathering: where it is and its 身法.
struct Gatherer {
    std::string place;
    int64_t agility = 0;
};

std::optional<Gatherer> gatherer(Stores& stores, const World& world, int64_t playerId) {
    const auto character = stores.characters.find(playerId);
    if (!character) {
        return std::nullopt;
    }
    // Agility comes from characterGrowth::total, not from the stored character's fields.
    return Gatherer{character->place, characterGrowth::total(world, *character)[Attributes::AGILITY]};
}

// Gathered carries a stack; Full, Empty and Refused are answered -1, -3 and -2, and Refused is the
// default.
enum class Outcome { Gathered, Full, Empty, Refused };

struct Result {
    Outcome outcome = Outcome::Refused;
    Stack stack;
    int64_t left = 0;
    int64_t cultivation = 0; // 修为 the gathering earned
};

// Whether the player may gather `resource`: an annex's resources are its owner's alone.
bool mayGather(const ItemCatalog::Resource& resource, int64_t playerId) {
    // Owner 0 makes a resource open to everyone; any other owner keeps it to that player.
    return resource.owner == 0 || resource.owner == playerId;
}

// The whole of one gathering's result, in the store queue's one transaction: the player must
// still be at the place; the yield (or what is left of it) leaves the place and joins the stack.
Result gather(Stores& stores, const World& world, const ItemCatalog::Resource& resource, int64_t playerId,
              int64_t now) {
    const ItemCatalog& items = world.items;
    auto character = stores.characters.find(playerId);
    if (!character || character->place != resource.place) {
        // A missing character, or one no longer at the resource's place, gives the default Refused
        // result.
        return {};
    }
    const int64_t available = stores.resources.quantity(resource, now);
    if (available <= 0) {
        return {Outcome::Empty, {}, 0};
    }
    // The yield is capped by what is available, e.g. yield 5 with 3 available takes 3.
    const int64_t amount = std::min(resource.yield, available);
    // The backpack is filled before the place is drained, so a full backpack leaves the resource
    // untouched and reports what was available.
    const auto stack = stores.backpacks.add(playerId, resource.kind, amount, items.backpackCapacity);
    if (!stack) {
        return {Outcome::Full, {}, available};
    }
    const auto taken = stores.resources.take(resource, amount, now);
    // Play pays: the time spent gathering counts as cultivation too.
    characterGrowth::settle(world, *character, now);
    // Cultivation offered is ticks times cultivationPerTick, e.g. 10 ticks at 2 give 20; gain's
    // return is what the reply and notice report.
    const int64_t earned =
        characterGrowth::gain(world, *character, resource.ticks * items.gathering.cultivationPerTick);
    // Growth is saved only when something was earned; a failed save throws, so this transaction's
    // backpack and resource changes are not answered as a success.
    if (earned > 0 && !stores.characters.saveGrowth(*character)) {
        throw std::runtime_error("gathering: cultivation could not be stored");
    }
    return {Outcome::Gathered, *stack, taken.left, earned};
}

} // namespace

void resources(const CallPtr& call) {
    FieldList fields(separators::FIELD_SEPARATOR);
    // Exactly two fields: the place key, then the id, which must be the session's player.
    if (fields.parse(call->request.data) != 2 || !call->speaksFor(fields.bytes(2))) {
        call->reply->send("-1");
        return;
    }
    const Game& game = call->ctx.game;
    const ItemCatalog& items = game.world().items;
    const int64_t playerId = call->session->playerId;
    const int64_t now = call->ctx.wallClock();
    characterRequests::markPresence(*call);
    call->ctx.store.run<ByteSet>(
        [playerId, now, &game, &items, place = fields.bytes(1)](Stores& stores) {
            const auto character = stores.characters.find(playerId);
            // A key other than the character's current place answers -1, so only the place where
            // the character stands is listed.
            if (!character || character->place != place) {
                return ByteSet("-1");
            }
            std::vector<itemReplies::ResourceLeft> left;
            for (const ItemCatalog::Resource* resource : game.resourcesAt(std::string(place))) {
                if (mayGather(*resource, playerId)) {
                    left.push_back({resource, stores.resources.quantity(*resource, now)});
                }
            }
            return itemReplies::resources(items, left);
        },
        [call](std::optional<ByteSet> reply) { call->reply->send(reply ? *reply : ByteSet("-1")); });
}

void startGathering(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    // The kind is read only when parse found exactly two fields; otherwise it stays 0 and the
    // request is refused.
    const int64_t kind = fields.parse(call->request.data) == 2 ? idOf(fields.bytes(2)) : 0;
    if (kind <= 0 || !call->speaksFor(fields.bytes(1))) {
        call->reply->send("-1");
        return;
    }
    Game& game = call->ctx.game;
    const World& world = game.world();
    const int64_t playerId = call->session->playerId;
    characterRequests::markPresence(*call);
    // Only the character lookup runs in store work; choosing the resource and recording the start
    // happen in the callback, on game state.
    call->ctx.store.run<std::optional<Gatherer>>(
        [playerId, &world](Stores& stores) { return gatherer(stores, world, playerId); },
        [call, kind, playerId, &game](std::optional<std::optional<Gatherer>> found) {
            const ItemCatalog& items = game.world().items;
            // The outer optional is the store outcome, the inner one whether a character exists;
            // either empty gives no resource.
            const ItemCatalog::Resource* resource = found && *found ? game.resourceAt((*found)->place, kind) : nullptr;
            if (!resource || !mayGather(*resource, playerId)) {
                call->reply->send("-1");
                return;
            }
            const int64_t saving = items.saving((*found)->agility);
            // Duration is ticks × (1000 − saving) − slack, floored at 0; e.g. 5 ticks, saving 200,
            // slack 500 give 5 × 800 − 500 = 3500 ms.
            const int64_t lasts = std::max<int64_t>(0, resource->ticks * (TICK_MS - saving) - items.gathering.slackMs);
            game.gatherings().start(playerId, resource->id, std::chrono::milliseconds(lasts));
            call->reply->send(decimal(saving));
        });
}

void finishGathering(const CallPtr& call) {
    Game& game = call->ctx.game;
    FieldList fields(separators::FIELD_SEPARATOR);
    // The count must be 1, the type by hand and the allocation public; anything else is malformed
    // and leaves resource null.
    const bool wellFormed = fields.parse(call->request.data) == 6 && call->speaksFor(fields.bytes(1)) &&
                            fields.bytes(3) == "1" && fields.bytes(5) == itemReplies::GATHER_BY_HAND &&
                            fields.bytes(6) == itemReplies::ALLOCATION_PUBLIC;
    const ItemCatalog::Resource* resource = wellFormed ? game.findResource(idOf(fields.bytes(4))) : nullptr;
    const int64_t playerId = call->session->playerId;
    // Only the gathering the player started, once, and not before its time.
    if (!resource || resource->kind != idOf(fields.bytes(2)) || !game.gatherings().finish(playerId, resource->id)) {
        call->reply->send("-2");
        return;
    }
    const int64_t now = call->ctx.wallClock();
    characterRequests::markPresence(*call);
    call->ctx.store.run<Result>(
        [&game, resource, playerId, now](Stores& stores) {
            return gather(stores, game.world(), *resource, playerId, now);
        },
        [call, resource, playerId](std::optional<Result> result) {
            if (!result) {
                call->reply->send("0");
                return;
            }
            switch (result->outcome) {
            case Outcome::Gathered:
                spdlog::debug("gathering: player {} took {} of resource {}", playerId, result->stack.item,
                              resource->id);
                call->reply->send(itemReplies::gathered(result->stack, resource->id, result->left));
                // The notice follows the reply and only when cultivation was earned.
                if (result->cultivation > 0) {
                    notices::tell(call->ctx, playerId,
                                  gbk("采集之间心神专注，修为增长 ") + decimal(result->cultivation) + gbk(" 点。"));
                }
                break;
            case Outcome::Full:
                call->reply->send("-1");
                break;
            case Outcome::Empty:
                call->reply->send("-3");
                break;
            case Outcome::Refused:
                call->reply->send("-2");
                break;
            }
        });
}

} // namespace qp::server::gatheringRequests
