/*
 * Answers one player's technique requests: the list, the slots still free to equip, the equipped
 * pairs, equipping and unequipping, engraving into a scroll, destroying, learning from a scroll
 * and the detail view. Each handler first checks the request's fields and that its id speaks for
 * the caller on the server's thread; a bad request is answered at once with "-1" ("-2" for learn).
 * Everything that is read and written is then done in one store work through answerFromStore, and
 * the text it returns is the reply after the commit. Each negative code names the step that
 * refused, and a failed store answers with the handler's failure text.
 */
#include "server/requests/TechniqueRequests.h"

#include "protocol/Separators.h"
#include "server/cultivation/CultivationWork.h"
#include "server/requests/CharacterRequests.h"
#include "server/requests/GrowthRequests.h"
#include "server/requests/StoreAnswer.h"
#include "server/requests/TechniqueGrowth.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace qp::server::techniqueRequests {
namespace {

using cultivationWork::fields;
using cultivationWork::joined;
using cultivationWork::positive;

// detail handles only requests whose third field is this value. For any other value it returns
// false without replying.
constexpr ByteView SOURCE_TECHNIQUE = "1";

// Equip positions run from 1 to EQUIP_SLOTS and are separate from technique slots, which validKey
// bounds by TECHNIQUE_SLOTS.
bool equipSlot(int64_t slot) {
    return slot >= 1 && slot <= CultivationRules::EQUIP_SLOTS;
}

// A technique without its own icon is shown with the rules' default picture through pictureLink.
ByteSet iconLink(const Game& game, const Technique& t) {
    return t.icon.empty() ? game.pictureLink(game.world().cultivationRules.techniques.icon) : t.icon;
}

// The slot of a request "id SEP slot SEP" whose id is the player's; 0 when malformed.
int64_t slotOf(const Call& call, ByteView separator) {
    return growthRequests::keyOf<TechniqueGrowth>(call, separator);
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
        std::vector<ByteSet> entries;
        for (const Technique& t : stores.techniques.list(playerId)) {
            entries.push_back(joined({decimal(t.slot), t.name, iconLink(game, t)}, separators::YUAN_SEPARATOR));
        }
        // "-2" marks an empty list and "-1" a refused request or failed store, so the client can
        // tell having no technique apart from a failure.
        return entries.empty() ? ByteSet("-2") : joined(entries, separators::STAR_SEPARATOR);
    });
}

void equippable(const CallPtr& call) {
    if (!call->speaksFor(call->request.data)) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    answerFromStore(call, "-1", [playerId](Stores& stores) {
        // The pairs are (equip position, technique slot). Example: pairs {(1,3)} and techniques in
        // slots 2 and 3 give "2".
        const auto equipped = stores.techniques.equipped(playerId);
        std::vector<ByteSet> slots;
        for (const Technique& t : stores.techniques.list(playerId)) {
            const bool worn =
                std::any_of(equipped.begin(), equipped.end(), [&](const auto& pair) { return pair.second == t.slot; });
            if (!worn) {
                slots.push_back(decimal(t.slot));
            }
        }
        // Here "-1" means both that nothing is free and that the store failed.
        return slots.empty() ? ByteSet("-1") : joined(slots, separators::YUAN_SEPARATOR);
    });
}

void equipped(const CallPtr& call) {
    if (!call->speaksFor(call->request.data)) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    answerFromStore(call, "-1", [playerId](Stores& stores) {
        std::vector<ByteSet> entries;
        for (const auto& [equip, slot] : stores.techniques.equipped(playerId)) {
            entries.push_back(decimal(equip) + ByteSet(separators::FIELD_SEPARATOR) + decimal(slot));
        }
        return entries.empty() ? ByteSet("-1") : joined(entries, separators::YUAN_SEPARATOR);
    });
}

void equip(const CallPtr& call) {
    const auto parts = fields(call->request.data, separators::FIELD_SEPARATOR);
    // A wrong field count leaves both values 0, which validKey rejects before parts[0] is read.
    const int64_t slot = parts.size() == 3 ? positive(parts[1]) : 0;
    const int64_t equipAt = parts.size() == 3 ? positive(parts[2]) : 0;
    if (!TechniqueGrowth::validKey(slot) || !equipSlot(equipAt) || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    characterRequests::markPresence(*call);
    answerFromStore(call, "-1", [playerId, slot, equipAt](Stores& stores) {
        if (!stores.techniques.find(playerId, slot)) {
            return ByteSet("-1");
        }
        // Whichever matching pair comes first decides the reply. Example: equipping slot 3 at
        // position 2 with pairs (1,3),(2,5) answers "-1" from the first pair.
        for (const auto& [equip, worn] : stores.techniques.equipped(playerId)) {
            if (equip == equipAt) {
                return ByteSet("-2");
            }
            if (worn == slot) {
                return ByteSet("-1");
            }
        }
        if (!stores.techniques.equip(playerId, equipAt, slot)) {
            return ByteSet("-1");
        }
        return decimal(slot) + ByteSet(separators::FIELD_SEPARATOR) + decimal(equipAt);
    });
}

void unequip(const CallPtr& call) {
    // Here the fields are split by the bar separator, but destroy splits them by the field
    // separator.
    const int64_t slot = slotOf(*call, separators::BAR_SEPARATOR);
    if (slot == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    answerFromStore(call, "-1", [playerId, slot](Stores& stores) {
        // "-2" means unequip changed nothing for that slot.
        return ByteSet(stores.techniques.unequip(playerId, slot) ? "1" : "-2");
    });
}

void engrave(const CallPtr& call) {
    const int64_t slot = slotOf(*call, separators::BAR_SEPARATOR);
    if (slot == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const World& world = call->ctx.game.world();
    const int64_t now = call->ctx.wallClock();
    characterRequests::markPresence(*call);
    // The clock is read on the server's thread, so the character is settled up to the time of the
    // request.
    answerFromStore(call, "-1", [playerId, slot, now, &world](Stores& stores) {
        const auto& rules = world.cultivationRules.techniques;
        auto technique = stores.techniques.find(playerId, slot);
        // The refusals come in this order: missing technique or character "-2", not its creator
        // "-3", already engraved "-4", cultivation below the cost "-5", then "-4" again for a
        // backpack that cannot take the scroll.
        auto character = cultivationWork::settled(stores, world, playerId, now);
        if (!technique || !character) {
            return ByteSet("-2");
        }
        if (technique->creatorId != playerId) {
            return ByteSet("-3");
        }
        if (technique->engraved) {
            return ByteSet("-4");
        }
        if (character->cultivation < rules.engraveCultivation) {
            return ByteSet("-5");
        }
        // The scroll is added before the cultivation is spent, so a full backpack refuses before
        // anything is taken. The new stack's id keys the scroll's copy of the technique.
        const auto stack = stores.backpacks.addApart(playerId, rules.scrollItem, world.items.backpackCapacity);
        if (!stack) {
            return ByteSet("-4");
        }
        cultivationWork::spend(stores, *character, rules.engraveCultivation);
        technique->engraved = true;
        // The throw comes after the stack was added and the cultivation spent.
        if (!stores.techniques.save(playerId, *technique) || !stores.techniques.saveScroll(stack->id, *technique)) {
            throw std::runtime_error("techniques: an engraving could not be stored");
        }
        spdlog::debug("techniques: player {} engraved slot {} into stack {}", playerId, slot, stack->id);
        return ByteSet("1");
    });
}

void destroy(const CallPtr& call) {
    const int64_t slot = slotOf(*call, separators::FIELD_SEPARATOR);
    if (slot == 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    characterRequests::markPresence(*call);
    answerFromStore(call, "-1", [playerId, slot](Stores& stores) {
        return ByteSet(stores.techniques.remove(playerId, slot) ? "1" : "-2");
    });
}

void learn(const CallPtr& call) {
    const World& world = call->ctx.game.world();
    const auto& rules = world.cultivationRules.techniques;
    const auto parts = fields(call->request.data, separators::FIELD_SEPARATOR);
    // There must be four fields: the caller's id, the scroll item, a positive stack id and the
    // technique item type. Any failure, and a failed store, answers "-2".
    const bool wellFormed = parts.size() == 4 && call->speaksFor(parts[0]) && positive(parts[1]) == rules.scrollItem &&
                            positive(parts[2]) > 0 && parts[3] == decimal(ItemCatalog::TECHNIQUE_TYPE);
    if (!wellFormed) {
        call->reply->send("-2");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const int64_t stackId = positive(parts[2]);
    // Decided before the store work: the scroll is used up whatever the copy gives.
    const bool copies = cultivationWork::roll(rules.learnChancePercent);
    characterRequests::markPresence(*call);
    answerFromStore(call, "-2", [playerId, stackId, copies, &rules](Stores& stores) {
        // The stack must belong to the player and hold the scroll item, otherwise the reply is
        // "-3".
        const auto stack = stores.backpacks.stack(playerId, stackId);
        if (!stack || stack->item != rules.scrollItem) {
            return ByteSet("-3");
        }
        auto technique = stores.techniques.scroll(stackId);
        if (!technique) {
            return ByteSet("-4");
        }
        // A player with no free slot is refused before the scroll is destroyed, so the scroll is
        // kept.
        const auto slot = stores.techniques.freeSlot(playerId);
        if (!slot) {
            return ByteSet("-5");
        }
        if (!stores.backpacks.destroy(playerId, stackId)) {
            throw std::runtime_error("techniques: a scroll could not be used up");
        }
        // A failed roll still returns normally, so the destroyed scroll is committed along with
        // the "-7".
        if (!copies) {
            return ByteSet("-7");
        }
        // The copy takes the learner's free slot and restarts at progress 0. Its other fields,
        // such as creatorId, stay as stored with the scroll.
        technique->slot = *slot;
        technique->progress = 0;
        // A technique is engraved once: the scroll was that engraving, so no copy learnt from it
        // (its creator's own included) may be engraved again.
        technique->engraved = true;
        if (!stores.techniques.save(playerId, *technique)) {
            throw std::runtime_error("techniques: a learnt technique could not be stored");
        }
        return ByteSet("1");
    });
}

bool detail(const CallPtr& call) {
    const auto parts = fields(call->request.data, separators::BAR_SEPARATOR);
    // Returns true whenever a reply is sent or queued, and false only when the request names
    // another source.
    if (parts.size() != 3 || parts[2] != SOURCE_TECHNIQUE) {
        return false;
    }
    const int64_t slot = positive(parts[1]);
    if (!TechniqueGrowth::validKey(slot) || !call->speaksFor(parts[0])) {
        call->reply->send("-1");
        return true;
    }
    const int64_t playerId = call->session->playerId;
    const Game& game = call->ctx.game;
    answerFromStore(call, "-1", [playerId, slot, &game](Stores& stores) {
        const auto t = stores.techniques.find(playerId, slot);
        if (!t) {
            return ByteSet("-1");
        }
        // Example: level 3 gives "第3层". The reply's fields are icon, name, type, description, an
        // empty field, creator name and grade.
        const ByteSet grade = gbk("第") + decimal(t->level) + gbk("层");
        return joined({iconLink(game, *t), t->name, decimal(ItemCatalog::TECHNIQUE_TYPE), t->description, ByteSet(),
                       t->creatorName, grade},
                      separators::FIELD_SEPARATOR);
    });
    return true;
}

} // namespace qp::server::techniqueRequests
