/*
 * Serves the map requests. Character reads and place changes run as store work, and the reply is
 * sent from the work's completion on the server's thread. showPlace decides between walking and
 * flying inside one store work from the stored place, checks the target building's access there
 * and writes the new place. Its completion then updates presence and starts the flight rest.
 * Presence is the in-memory record of who is where, set by whereAmI and showPlace and read by
 * nearby and flightDestinations. Flight permission goes through travel: mayFly grants it, and
 * showPlace and flightDestinations check it.
 */
#include "server/requests/PlaceRequests.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/building/AccessRules.h"
#include "server/social/Notices.h"
#include "server/social/Social.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>

namespace qp::server::placeRequests {
namespace {

// Exact match of `key` among `keys`, in order.
bool listed(const std::vector<std::string>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Buildings refuse visitors by their access level with -2 (no strangers), -3 (no other
// factions) or -4 (kin only); empty: the visitor may enter. Runs on the store's thread.
// An annex is guarded by its building's rule; a token of the building opens both.
ByteSet privateRefusal(Stores& stores, const BuildingBook& book, std::string_view key, const StoredCharacter& visitor) {
    // The guard found for the key decides access, and a key without one is open to everyone.
    const Building* building = book.guard(key);
    if (!building) {
        return {};
    }
    // A missing owner record still yields a default character with the owner's playerId filled in,
    // so the access rule always has the owner's id to compare against.
    StoredCharacter owner;
    if (auto found = stores.characters.find(building->owner)) {
        owner = std::move(*found);
    }
    owner.playerId = building->owner;
    // The token store is consulted only for TOKEN access. Other levels are decided by owner and
    // visitor alone.
    const bool token = building->access == accessRules::TOKEN && stores.tokens.holds(visitor.playerId, building->id);
    return accessRules::refusal(building->access, owner, visitor, token);
}

// Builds one cell per known key, skipping unknown keys and `except`. Each cell is the key, then
// "【name】" followed by the summary, then the picture link, with AREA_PART_SEPARATOR between the
// three parts. An empty result means no cell was added, and the callers turn it into "wsj" or
// "-1".
ByteSet areaList(const Game& game, const std::vector<std::string>& keys, std::string_view except = {}) {
    FieldList list(separators::AREA_SEPARATOR);
    for (const std::string& key : keys) {
        const World::Place* place = game.world().findPlace(key);
        if (!place || key == except) {
            continue;
        }
        // The cell names the place before its one-line summary, so the grid says where each leads.
        ByteSet area = ByteSet(place->key);
        area += separators::AREA_PART_SEPARATOR;
        area += gbk("【") + place->name + gbk("】");
        // A summary equal to the name is left out so the name does not show twice.
        if (place->summary != place->name) {
            area += place->summary;
        }
        area += separators::AREA_PART_SEPARATOR;
        area += game.pictureLink(place->picture);
        list.add(area);
    }
    return list.count() > 0 ? list.build() : ByteSet();
}

// Reads the call's character on the store's thread and hands it to `then` on the server's
// thread; `missing` answers when there is none or the store failed.
template <class Then> void withCharacter(const CallPtr& call, ByteView missing, Then then) {
    const int64_t playerId = call->session->playerId;
    call->ctx.store.run<std::optional<StoredCharacter>>(
        [playerId](Stores& stores) { return stores.characters.find(playerId); },
        [call, missing = ByteSet(missing), then](std::optional<std::optional<StoredCharacter>> found) {
            // The outer optional is empty when the store failed and the inner one when there is no
            // character; both answer `missing`.
            if (!found || !*found) {
                call->reply->send(missing);
                return;
            }
            // `then` receives a reference into the completion's result, valid only during the
            // call, so it must copy whatever it keeps.
            then(**found);
        });
}

} // namespace

void whereAmI(const CallPtr& call) {
    // The whole data must be the session's own player id.
    if (!call->speaksFor(call->request.data)) {
        call->reply->send("-1");
        return;
    }
    withCharacter(call, "-1", [call](const StoredCharacter& c) {
        // When the stored place is gone, presence records the start place's key, but the stored
        // place itself is not rewritten here.
        const World::Place& place = call->ctx.game.world().placeOrStart(std::string(c.place));
        call->ctx.social.presence.arrive(c.playerId, c.name, c.race, place.key, call->peer);
        call->reply->send(place.key);
    });
}

void showPlace(const CallPtr& call) {
    FieldList fields(separators::FIELD_SEPARATOR);
    // Exactly two fields: the target key, then the player id, which must be the session's.
    if (fields.parse(call->request.data) != 2 || !call->speaksFor(fields.bytes(2))) {
        call->reply->send("-1");
        return;
    }
    ServerContext& ctx = call->ctx;
    const World& world = ctx.game.world();
    const World::Place* target = world.findPlace(std::string(fields.bytes(1)));
    if (!target) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    // One wall-clock reading serves the permission and rest checks and the later landing.
    const int64_t now = ctx.wallClock();
    // A flight needs "57"'s grant and no rest from the last one ("58" is not trusted to have asked).
    const bool mayFly = ctx.social.travel.allowed(playerId, now) && !ctx.social.travel.resting(playerId, now) &&
                        listed(world.flight.destinations, target->key);
    struct Moved {
        StoredCharacter character;
        bool allowed = false;
        bool flew = false;
        ByteSet refusal;
    };
    // The move is decided and written in one store work against the stored place, so the walk
    // check and setPlace see the same character.
    ctx.store.run<std::optional<Moved>>(
        [&world, &book = ctx.game.buildings(), playerId, key = target->key,
         mayFly](Stores& stores) -> std::optional<Moved> {
            auto character = stores.characters.find(playerId);
            if (!character) {
                return std::nullopt;
            }
            Moved moved{std::move(*character), false, false, {}};
            const World::Place& from = world.placeOrStart(std::string(moved.character.place));
            // Walking covers staying put, the place's leave target and its areas. For example,
            // from a place with areas A and B, key B walks, while key C moves only with a flight
            // allowed and C among the destinations.
            const bool walk = key == from.key || key == from.leave || listed(world.areasOf(from), key);
            moved.allowed = walk || mayFly;
            // flew is set only when walking cannot reach the key, so a walkable move never lands a
            // flight or starts its rest.
            moved.flew = !walk && mayFly;
            if (moved.allowed) {
                moved.refusal = privateRefusal(stores, book, key, moved.character);
                // A non-empty refusal (-2, -3 or -4) blocks the move and comes back as the answer.
                moved.allowed = moved.refusal.empty();
            }
            // Staying in place writes nothing to the store.
            if (moved.allowed && ByteSet(key) != moved.character.place) {
                if (!stores.characters.setPlace(playerId, key)) {
                    // A failed write throws instead of returning a character whose place was not
                    // stored.
                    throw std::runtime_error("cannot store a character's place");
                }
                moved.character.place = ByteSet(key);
            }
            return moved;
        },
        [call, target, playerId, now](std::optional<std::optional<Moved>> result) {
            // Store failure, a missing character and a refused move all end here. Only an access
            // refusal answers with its own code, and everything else answers -1.
            if (!result || !*result || !(*result)->allowed) {
                const ByteSet refusal = result && *result ? (*result)->refusal : ByteSet();
                call->reply->send(refusal.empty() ? ByteSet("-1") : refusal);
                const Building* guard = call->ctx.game.buildings().guard(target->key);
                // For a token-guarded building the player also gets a notice explaining the token,
                // sent after the refusal.
                if (!refusal.empty() && guard && guard->access == accessRules::TOKEN) {
                    notices::tell(
                        call->ctx, playerId,
                        gbk("「") + guard->name +
                            gbk("」设有禁制，须持有主人所赠的通行令牌方可进入。令牌可向主人讨要或交易得来。"));
                }
                return;
            }
            ServerContext& ctx = call->ctx;
            const Moved& moved = **result;
            if (moved.flew) {
                // Landing starts the rest from the same `now` with the world's flight cooldown,
                // which later makes "58" answer -2 and blocks another flight.
                ctx.social.travel.land(playerId, now, ctx.game.world().flight.cooldownSeconds);
                spdlog::debug("place: player {} flew to {}", playerId, target->key);
            }
            Presence& presence = ctx.social.presence;
            presence.arrive(playerId, moved.character.name, moved.character.race, target->key, call->peer);
            // The seven fields of the reply. The key appears both first and last, the last one as
            // the area key.
            FieldList place(separators::FIELD_SEPARATOR);
            place.add(ByteView(target->key));
            place.add(target->name);
            place.add(ctx.game.pictureLink(target->picture));
            place.add(target->actions);
            place.add(static_cast<int64_t>(presence.countAt(target->key)));
            place.add(ByteView(target->leave));
            place.add(ByteView(target->key));
            call->reply->send(place.build());
        });
}

void areas(const CallPtr& call) {
    FieldList fields(separators::FIELD_SEPARATOR);
    // Only a logged-in session is needed, since this request carries no player id.
    if (fields.parse(call->request.data) != 2 || call->session->playerId <= 0) {
        call->reply->send("-1");
        return;
    }
    const std::string areaKey(fields.bytes(1));
    const std::string shown(fields.bytes(2));
    withCharacter(call, "-1", [call, areaKey, shown](const StoredCharacter& c) {
        const Game& game = call->ctx.game;
        const World::Place& place = game.world().placeOrStart(std::string(c.place));
        // Both the area key and the shown place must equal the key of the character's current
        // place, start place included.
        if (areaKey != place.key || shown != place.key) {
            call->reply->send("-1");
            return;
        }
        const ByteSet list = areaList(game, game.world().areasOf(place));
        // "wsj" marks a place with no areas.
        call->reply->send(list.empty() ? ByteSet("wsj") : list);
    });
}

void nearby(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    const int count = fields.parse(call->request.data);
    const Presence& presence = call->ctx.social.presence;
    const Presence::Person* self = presence.find(call->session->playerId);
    // Checked against in-memory presence, not the store. The player must be present, and the
    // second field must equal their presence place.
    if (count != 2 || !call->speaksFor(fields.bytes(1)) || !self || ByteSet(self->place) != fields.bytes(2)) {
        call->reply->send("-1");
        return;
    }
    ByteSet list;
    // Each person is id, name and race joined by FIELD_SEPARATOR, with YUAN_SEPARATOR between
    // people.
    for (const Presence::Person* person : presence.at(self->place)) {
        if (!list.empty()) {
            list += separators::YUAN_SEPARATOR;
        }
        list += decimal(person->id);
        list += separators::FIELD_SEPARATOR;
        list += person->name;
        list += separators::FIELD_SEPARATOR;
        list += person->race;
    }
    call->reply->send(list);
}

void mayFly(const CallPtr& call) {
    // A world without destinations refuses before any store read.
    if (!call->speaksFor(call->request.data) || call->ctx.game.world().flight.destinations.empty()) {
        call->reply->send("-1");
        return;
    }
    withCharacter(call, "-1", [call](const StoredCharacter& c) {
        ServerContext& ctx = call->ctx;
        const World& world = ctx.game.world();
        // Only where the place offers "飞行".
        if (world.placeOrStart(c.place).actions.find(gbk("飞行")) == ByteSet::npos) {
            call->reply->send("-1");
            return;
        }
        // The realm is checked only after the place check, so a place without "飞行" answers -1 even
        // for a low realm.
        if (c.realm < world.flight.minRealm) {
            call->reply->send("-2");
            return;
        }
        // The grant is stamped with the wall clock, and showPlace and flightDestinations test it
        // with `allowed` against their own time.
        ctx.social.travel.allow(c.playerId, ctx.wallClock());
        call->reply->send("1");
    });
}

void flightDestinations(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    // Exactly three fields; only the third, the player id, is checked.
    if (fields.parse(call->request.data) != 3 || !call->speaksFor(fields.bytes(3))) {
        call->reply->send("-1");
        return;
    }
    ServerContext& ctx = call->ctx;
    const int64_t playerId = call->session->playerId;
    const int64_t now = ctx.wallClock();
    // No grant answers -1 before the rest check can answer -2.
    if (!ctx.social.travel.allowed(playerId, now)) {
        call->reply->send("-1");
        return;
    }
    if (ctx.social.travel.resting(playerId, now)) {
        call->reply->send("-2");
        return;
    }
    const Presence::Person* self = ctx.social.presence.find(playerId);
    // The caller's present place is left out of the list. Without presence, `except` is empty and
    // nothing is left out.
    const ByteSet list = areaList(ctx.game, ctx.game.world().flight.destinations, self ? self->place : "");
    call->reply->send(list.empty() ? ByteSet("-1") : list);
}

void placeInfo(const CallPtr& call) {
    // The whole data is the place key.
    const std::string key(call->request.data);
    const World::Place* place = call->ctx.game.world().findPlace(key);
    if (!place) {
        call->reply->send("-1");
        return;
    }
    // A wall shows what was carved into it below its story.
    const BuildingBook& book = call->ctx.game.buildings();
    // An annex answers the book's wall text instead of the place's description.
    call->reply->send(book.annex(key) ? book.wallText(key) : place->description);
}

} // namespace qp::server::placeRequests
