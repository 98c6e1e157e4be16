#include "server/requests/BuildingRequests.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/building/BuildingRules.h"
#include "server/character/CharacterRules.h"
#include "server/requests/CharacterRequests.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>

namespace qp::server::buildingRequests {
namespace {

constexpr std::size_t MAX_ID_DIGITS = 18;
constexpr std::size_t MAX_QUANTITY_DIGITS = 9;
constexpr int64_t BUILDING_MATERIAL_TYPE = 1;
constexpr ByteView OWNED_COUNT_CONSTANT = "3";

int64_t idOf(ByteView field) {
    return isDigits(field) && field.size() <= MAX_ID_DIGITS ? toInt64(field) : 0;
}

// A quantity as the form's box sends it: digits only; nothing for anything else.
std::optional<int64_t> quantityOf(ByteView field) {
    if (!isDigits(field) || field.size() > MAX_QUANTITY_DIGITS) {
        return std::nullopt;
    }
    return toInt64(field);
}

// `count` fields at "|&|" whose first is the call's player id; nothing otherwise.
std::optional<FieldList> fieldsOf(const Call& call, int count) {
    FieldList fields(separators::FIELD_SEPARATOR);
    if (fields.parse(call.request.data) != count || !call.speaksFor(fields.bytes(1))) {
        return std::nullopt;
    }
    return fields;
}

bool isBuildingMaterial(const ItemCatalog& items, int64_t item) {
    const ItemCatalog::Kind* kind = items.findKind(item);
    return kind && kind->type == BUILDING_MATERIAL_TYPE;
}

// The entries of the material list: stack id "|￥|" name, "|*|" between them.
ByteSet materialChoices(const ItemCatalog& items, const std::vector<Stack>& stacks) {
    ByteSet choices;
    for (const Stack& stack : stacks) {
        if (!isBuildingMaterial(items, stack.item)) {
            continue;
        }
        if (!choices.empty()) {
            choices += separators::STAR_SEPARATOR;
        }
        choices += decimal(stack.id);
        choices += separators::YUAN_SEPARATOR;
        choices += items.findKind(stack.item)->name;
    }
    return choices;
}

ByteSet opening(const Game& game, std::string_view picture, int64_t cap, const std::vector<Stack>& stacks) {
    FieldList reply(separators::FIELD_SEPARATOR);
    reply.add(game.pictureLink(picture));
    reply.add(cap);
    // With no materials a "0" stands for the list: an empty last field would not be read as one,
    // and the form would take the reply for a malformed one.
    const ByteSet choices = materialChoices(game.world().items, stacks);
    reply.add(choices.empty() ? ByteSet("0") : choices);
    return reply.build();
}

// Where poured materials go: a foundation (annex 0) or an annex at a place, and its cap.
struct Target {
    std::string place;
    int64_t annex = 0;
    int64_t cap = 0;
};

// The whole of one pouring, in one transaction: the quantity leaves the player's stack and joins
// what the target holds. The reply ("19", "25").
ByteSet pour(Stores& stores, const ItemCatalog& items, int64_t playerId, const Target& target, int64_t stackId,
             int64_t quantity) {
    const auto stack = stores.backpacks.stack(playerId, stackId);
    if (!stack) {
        return "-2";
    }
    if (!isBuildingMaterial(items, stack->item) || quantity <= 0) {
        return "-3";
    }
    if (quantity > stack->quantity) {
        return "-2";
    }
    if (stores.foundations.total(playerId, target.place, target.annex) + quantity > target.cap) {
        return "-3";
    }
    // Building materials merge into one stack per kind, so the kind's stack is this one.
    if (!stores.backpacks.take(playerId, stack->item, quantity)) {
        throw std::runtime_error("buildings: a stack could not give its materials");
    }
    stores.foundations.add(playerId, target.place, target.annex, stack->item, quantity);
    FieldList reply(separators::FIELD_SEPARATOR);
    reply.add(stack->item);
    reply.add(items.findKind(stack->item)->name);
    reply.add(quantity);
    reply.add(stackId);
    return reply.build();
}

// "19"/"25" read: the stack and the quantity; nothing when malformed.
struct PourAsk {
    int64_t stackId = 0;
    int64_t quantity = 0;
};

std::optional<PourAsk> readPour(const Call& call) {
    const auto fields = fieldsOf(call, 3);
    if (!fields) {
        return std::nullopt;
    }
    const int64_t stackId = idOf(fields->bytes(2));
    const auto quantity = quantityOf(fields->bytes(3));
    if (stackId <= 0 || !quantity) {
        return std::nullopt;
    }
    return PourAsk{stackId, *quantity};
}

// Whether `item` fits into the backpack: onto the stack of its kind, or as a new stack.
bool roomFor(Stores& stores, const ItemCatalog& items, int64_t playerId, int64_t item) {
    return stores.backpacks.holds(playerId, item) ||
           static_cast<int64_t>(stores.backpacks.list(playerId).size()) < items.backpackCapacity;
}

// Moves `quantity` of `item` held in the player's foundation at `place` back into the backpack;
// the stack it joined. The caller has checked that it is held and fits.
Stack takeBack(Stores& stores, const ItemCatalog& items, int64_t playerId, ByteView place, int64_t item,
               int64_t quantity) {
    if (!stores.foundations.take(playerId, place, FoundationStore::FOUNDATION, item, quantity)) {
        throw std::runtime_error("buildings: held materials could not be taken back");
    }
    const auto stack = stores.backpacks.add(playerId, item, quantity, items.backpackCapacity);
    if (!stack) {
        throw std::runtime_error("buildings: a backpack with room took nothing");
    }
    return *stack;
}

void replyWith(const CallPtr& call, std::function<ByteSet(Stores&)> work) {
    call->ctx.store.run<ByteSet>(std::move(work),
                                 [call](std::optional<ByteSet> reply) { call->reply->send(reply ? *reply : "-1"); });
}

// "22"/"23" read and checked against the player's character: the annex, or the refusal.
struct AnnexAsk {
    const Construction::Annex* annex = nullptr;
    std::string place;
};

std::optional<AnnexAsk> readAnnexAsk(const Call& call) {
    const auto fields = fieldsOf(call, 3);
    if (!fields) {
        return std::nullopt;
    }
    const ByteSet kind = fields->bytes(3);
    const Construction::Annex* annex =
        kind.size() <= 2 && isDigits(kind) ? call.ctx.game.world().construction.annex(toInt64(kind)) : nullptr;
    if (!annex) {
        return std::nullopt;
    }
    return AnnexAsk{annex, std::string(fields->bytes(2))};
}

// "-1" when the player is not at `place`, "-2" outside a building of its own, "-3" without the
// item the annex needs; empty when the annex may be worked on.
ByteSet annexRefusal(Stores& stores, const BuildingBook& book, int64_t playerId, const AnnexAsk& ask) {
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
        if (!character || character->place != place || !site) {
            return "-1";
        }
        const ItemCatalog& items = game.world().items;
        const std::vector<HeldMaterial> left =
            opens ? stores.foundations.list(playerId, site->place, FoundationStore::FOUNDATION)
                  : std::vector<HeldMaterial>();
        for (const HeldMaterial& m : left) {
            if (roomFor(stores, items, playerId, m.item)) {
                takeBack(stores, items, playerId, site->place, m.item, m.quantity);
            }
        }
        if (stores.buildings.countAt(place) >= site->limit) {
            return "-2";
        }
        const World::Place* shown = game.world().findPlace(site->place);
        return opening(game, shown ? shown->picture : game.world().construction.picture, site->materialCap,
                       stores.backpacks.list(playerId));
    });
}

void ownedCount(const CallPtr& call) {
    const auto fields = fieldsOf(*call, 3);
    const int64_t stackId = fields ? idOf(fields->bytes(2)) : 0;
    if (!fields || stackId <= 0 || fields->bytes(3) != OWNED_COUNT_CONSTANT) {
        call->reply->send("-1");
        return;
    }
    const ItemCatalog& items = call->ctx.game.world().items;
    const int64_t playerId = call->session->playerId;
    replyWith(call, [&items, playerId, stackId](Stores& stores) -> ByteSet {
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
        const Construction::Site* site = world.construction.site(std::string(character->place));
        if (!site || stores.buildings.countAt(site->place) >= site->limit) {
            return "-3";
        }
        const Target target{site->place, FoundationStore::FOUNDATION, site->materialCap};
        return pour(stores, world.items, playerId, target, ask.stackId, ask.quantity);
    });
}

void withdrawFromFoundation(const CallPtr& call) {
    const auto fields = fieldsOf(*call, 3);
    const int64_t item = fields ? idOf(fields->bytes(2)) : 0;
    const auto quantity = fields ? quantityOf(fields->bytes(3)) : std::nullopt;
    if (item <= 0 || !quantity || *quantity <= 0) {
        call->reply->send("-1");
        return;
    }
    characterRequests::markPresence(*call);
    Game& game = call->ctx.game;
    const ItemCatalog& items = game.world().items;
    const int64_t playerId = call->session->playerId;
    auto work = [&items, playerId, item, quantity = *quantity](Stores& stores) -> ByteSet {
        const auto character = stores.characters.find(playerId);
        if (!character) {
            return "-1";
        }
        const ByteSet& place = character->place;
        const auto held = stores.foundations.list(playerId, place, FoundationStore::FOUNDATION);
        const bool holds = std::any_of(held.begin(), held.end(),
                                       [&](const HeldMaterial& m) { return m.item == item && m.quantity >= quantity; });
        if (!holds) {
            return "-1";
        }
        if (!roomFor(stores, items, playerId, item)) {
            return "-2";
        }
        const Stack stack = takeBack(stores, items, playerId, place, item, quantity);
        FieldList reply(separators::FIELD_SEPARATOR);
        reply.add(stack.id);
        reply.add(stack.quantity);
        reply.add(item);
        return reply.build();
    };
    // The form asks "17" again after a withdrawal: that one must leave its other rows held.
    call->ctx.store.run<ByteSet>(std::move(work), [call, &game, playerId](std::optional<ByteSet> reply) {
        if (reply && reply->find(separators::FIELD_SEPARATOR) != ByteSet::npos) {
            game.foundationRefreshes().insert(playerId);
        }
        call->reply->send(reply ? *reply : "-1");
    });
}

void createBuilding(const CallPtr& call) {
    ByteSet idField;
    const auto asked = buildingRules::readNewBuilding(call->request.data, idField);
    if (!asked || !call->speaksFor(idField)) {
        call->reply->send("-1");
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
    struct Made {
        ByteSet refusal;
        Building building;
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
            for (const HeldMaterial& m : held) {
                total += m.quantity;
                core = core || world.construction.isCore(m.item);
            }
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
            const auto made = stores.buildings.create(building, asked.nameKey, now);
            if (!made) {
                return {"-3", {}};
            }
            stores.foundations.clear(playerId, site->place, FoundationStore::FOUNDATION);
            if (!stores.characters.setPlace(playerId, decimal(made->id))) {
                throw std::runtime_error("buildings: the owner could not enter the new building");
            }
            return {{}, *made};
        },
        [call, &game](std::optional<Made> made) {
            if (!made) {
                call->reply->send("-1");
                return;
            }
            if (!made->refusal.empty()) {
                call->reply->send(made->refusal);
                return;
            }
            game.buildings().add(made->building);
            spdlog::info("buildings: player {} raised building {} at {}", made->building.owner, made->building.id,
                         made->building.site);
            call->reply->send(decimal(made->building.id));
        });
}

void chooseAnnex(const CallPtr& call) {
    const auto ask = readAnnexAsk(*call);
    if (!ask) {
        call->reply->send("-1");
        return;
    }
    const BuildingBook& book = call->ctx.game.buildings();
    const int64_t playerId = call->session->playerId;
    replyWith(call, [&book, playerId, ask = *ask](Stores& stores) -> ByteSet {
        const ByteSet refusal = annexRefusal(stores, book, playerId, ask);
        return refusal.empty() ? ByteSet("-4") : refusal;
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
    call->ctx.store.run<std::optional<std::vector<Stack>>>(
        [&game, playerId, ask = *ask](Stores& stores) -> std::optional<std::vector<Stack>> {
            if (!annexRefusal(stores, game.buildings(), playerId, ask).empty()) {
                return std::nullopt;
            }
            return stores.backpacks.list(playerId);
        },
        [call, &game, playerId, ask = *ask](std::optional<std::optional<std::vector<Stack>>> stacks) {
            const World::Place* building = game.world().findPlace(ask.place);
            if (!stacks || !*stacks || !building) {
                call->reply->send("-1");
                return;
            }
            game.annexChoices()[playerId] = {ask.place, ask.annex->kind};
            call->reply->send(opening(game, building->picture, ask.annex->materialCap, **stacks));
        });
}

void pourIntoAnnex(const CallPtr& call) {
    const auto ask = readPour(*call);
    Game& game = call->ctx.game;
    const int64_t playerId = call->session->playerId;
    const auto choice = game.annexChoices().find(playerId);
    if (!ask || choice == game.annexChoices().end()) {
        call->reply->send("-1");
        return;
    }
    characterRequests::markPresence(*call);
    const Construction::Annex* annex = game.world().construction.annex(choice->second.kind);
    const Target target{choice->second.building, annex ? annex->kind : 0, annex ? annex->materialCap : 0};
    const World& world = game.world();
    const BuildingBook& book = game.buildings();
    replyWith(call, [&world, &book, playerId, target, ask = *ask](Stores& stores) -> ByteSet {
        const auto character = stores.characters.find(playerId);
        const Building* building = book.building(target.place);
        if (!character || character->place != ByteView(target.place) || !building || building->owner != playerId ||
            target.annex == 0) {
            return "-3";
        }
        return pour(stores, world.items, playerId, target, ask.stackId, ask.quantity);
    });
}

} // namespace qp::server::buildingRequests
