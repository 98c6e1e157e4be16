/*
 * Answers the backpack, stack destruction, item detail and attribute explanation requests. Each
 * request is checked on the caller's side and answered -1 when it is malformed. Store reads and
 * changes run as store work, whose completion builds the reply with itemReplies and falls back to
 * -1 when the work yields nothing. Item detail first lets the technique and great dao requests
 * claim the call, then reads which kind is asked and from where, and answers only when the player
 * may see it.
 */
#include "server/requests/ItemRequests.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/items/ItemReplies.h"
#include "server/requests/CharacterRequests.h"
#include "server/requests/GreatDaoRequests.h"
#include "server/requests/TechniqueRequests.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

namespace qp::server::itemRequests {
namespace {

// Eighteen digits keep the value below int64_t's nineteen-digit maximum, so toInt64 cannot
// overflow.
constexpr std::size_t MAX_ID_DIGITS = 18;

// A positive id written as plain digits; 0 for anything else.
int64_t idOf(ByteView field) {
    return isDigits(field) && field.size() <= MAX_ID_DIGITS ? toInt64(field) : 0;
}

// Where the player may see an item kind from.
enum class Seen { Anywhere, Backpack, Place };

// "13" read: the kind asked for and where the player may see it from; nothing when malformed.
struct DetailAsk {
    // Points into the world's item catalog; it is null only in the default value, never in an ask
    // that readDetailAsk returns.
    const ItemCatalog::Kind* kind = nullptr;
    Seen from = Seen::Anywhere;
};

std::optional<DetailAsk> readDetailAsk(const Call& call, const ItemCatalog& items) {
    FieldList fields(separators::BAR_SEPARATOR);
    const int count = fields.parse(call.request.data);
    // The two-field form needs no player id, and the type code must equal the kind's own type.
    if (count == 2) {
        // type code | item id, for the kinds of type 1 to 10
        const int64_t type = idOf(fields.bytes(1));
        const ItemCatalog::Kind* kind = items.findKind(idOf(fields.bytes(2)));
        // A type at or beyond the technique type is refused here, because techniques are asked in
        // the three-field form.
        if (!kind || kind->type != type || type >= ItemCatalog::TECHNIQUE_TYPE) {
            return std::nullopt;
        }
        return DetailAsk{kind, Seen::Anywhere};
    }
    // The three-field form carries the player's id, which must be the caller's own.
    if (count == 3 && call.speaksFor(fields.bytes(1))) {
        // id | item id | source |, for 功法
        const ItemCatalog::Kind* kind = items.findKind(idOf(fields.bytes(2)));
        if (!kind || kind->type != ItemCatalog::TECHNIQUE_TYPE) {
            return std::nullopt;
        }
        if (fields.bytes(3) == "2") {
            return DetailAsk{kind, Seen::Backpack};
        }
        if (fields.bytes(3) == "11") {
            return DetailAsk{kind, Seen::Place};
        }
    }
    return std::nullopt; // own techniques ("1") and great daos ("3") are answered by their requests
}

} // namespace

void backpack(const CallPtr& call) {
    if (!call->speaksFor(call->request.data)) {
        call->reply->send("-1");
        return;
    }
    const ItemCatalog& items = call->ctx.game.world().items;
    const int64_t playerId = call->session->playerId;
    characterRequests::markPresence(*call);
    // Stacks are read in store work, and the completion names them from the item catalog captured
    // by reference.
    call->ctx.store.run<std::vector<Stack>>([playerId](Stores& stores) { return stores.backpacks.list(playerId); },
                                            [call, &items](std::optional<std::vector<Stack>> stacks) {
                                                call->reply->send(stacks ? itemReplies::backpack(items, *stacks)
                                                                         : ByteSet("-1"));
                                            });
}

void destroyStack(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    // A field count other than 2 leaves stackId at 0, and the request is refused before the id is
    // checked.
    const int64_t stackId = fields.parse(call->request.data) == 2 ? idOf(fields.bytes(2)) : 0;
    if (stackId <= 0 || !call->speaksFor(fields.bytes(1))) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    characterRequests::markPresence(*call);
    call->ctx.store.run<bool>(
        [playerId, stackId](Stores& stores) { return stores.backpacks.destroy(playerId, stackId); },
        [call, playerId, stackId](std::optional<bool> destroyed) {
            if (!destroyed) {
                call->reply->send("-1");
                return;
            }
            // Only a destroyed stack is logged; false from destroy means the player has no stack
            // by that id and answers -2.
            if (*destroyed) {
                spdlog::debug("items: player {} destroyed stack {}", playerId, stackId);
            }
            call->reply->send(*destroyed ? "1" : "-2");
        });
}

void itemDetail(const CallPtr& call) {
    // The technique and great dao requests get the first look and return true when they have
    // answered the call, in which case nothing more is sent here.
    if (techniqueRequests::detail(call) || greatDaoRequests::detail(call)) {
        return;
    }
    const Game& game = call->ctx.game;
    const ItemCatalog& items = game.world().items;
    const auto ask = readDetailAsk(*call, items);
    // A session with no player (id 0 or below) is refused, even for the two-field form.
    if (!ask || call->session->playerId <= 0) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const ItemCatalog::Kind* kind = ask->kind;
    const Seen from = ask->from;
    call->ctx.store.run<bool>(
        [playerId, kind, from, &game](Stores& stores) {
            // Carried, or poured into one of the player's foundations or annexes.
            if (from != Seen::Place &&
                (stores.backpacks.holds(playerId, kind->id) || stores.foundations.holds(playerId, kind->id))) {
                return true;
            }
            if (from == Seen::Backpack) {
                return false;
            }
            const auto character = stores.characters.find(playerId);
            // Nothing is visible from a place when the character is missing or no resource of the
            // kind lies at its place.
            return character && game.resourceAt(std::string(character->place), kind->id) != nullptr;
        },
        [call, kind, &game](std::optional<bool> visible) {
            if (!visible || !*visible) {
                call->reply->send("-1");
                return;
            }
            const World& world = game.world();
            call->reply->send(
                itemReplies::detail(world.items, *kind, game.pictureLink(kind->picture), world.character.none));
        });
}

void attributeExplanation(const CallPtr& call) {
    const ItemCatalog::Attribute* attribute = call->ctx.game.world().items.findAttribute(idOf(call->request.data));
    // An unknown or malformed id sends an empty reply, not -1.
    call->reply->send(attribute ? ByteView(attribute->explanation) : ByteView());
}

} // namespace qp::server::itemRequests
