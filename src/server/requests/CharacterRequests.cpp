/*
 * Handles the character requests: entering the game, the talent pool, creation, attributes,
 * personal info and the body picture. Reads go through answerWithCharacter, which loads the
 * character in one store transaction and brings its growth up to the wall clock. The growth is
 * saved only when Game::presenceDue says the player's presence is due. markPresence does the same
 * write without a reply, and other request handlers call it before their own work. Creation checks
 * every field against the world first, builds the complete character outside the store, and inside
 * the transaction only checks for an existing character and a taken name before storing it.
 */
#include "server/requests/CharacterRequests.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/character/CharacterGrowth.h"
#include "server/character/CharacterRules.h"
#include "server/content/ContentStore.h"
#include "server/social/Social.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace qp::server::characterRequests {
namespace {

// Field positions of "06": 1 id, 2 name, 3 sex, 4 race, then one allocation per attribute from
// field 5, and the avatar link last. With seven attributes that is fields 5 to 11 and the link at
// 12.
constexpr int CREATE_FIELDS = 4 + Attributes::COUNT + 1;

// The character of `playerId` with its growth brought up to `now`; with `present`, the player
// is marked as heard from and the result written.
std::optional<StoredCharacter> current(Stores& stores, const World& world, int64_t playerId, int64_t now,
                                       bool present) {
    auto character = stores.characters.find(playerId);
    if (!character) {
        return std::nullopt;
    }
    // Only a present player's growth is written to the store. Otherwise it is settled on the
    // returned copy alone, and the stored character stays as it was.
    if (present) {
        characterGrowth::markPresence(world, *character, now);
        stores.characters.saveGrowth(*character);
    } else {
        characterGrowth::settle(world, *character, now);
    }
    return character;
}

// Reads the character of the call's player and answers with `answer(character)`, or with
// `missing` when there is none (or the store failed).
template <class Answer> void answerWithCharacter(const CallPtr& call, ByteView missing, Answer answer) {
    ServerContext& ctx = call->ctx;
    const World& world = ctx.game.world();
    const int64_t playerId = call->session->playerId;
    const int64_t now = ctx.wallClock();
    // presenceDue is asked once, before the work is queued, and its answer travels into the
    // transaction.
    const bool present = ctx.game.presenceDue(playerId, now);
    ctx.store.run<std::optional<StoredCharacter>>(
        [&world, playerId, now, present](Stores& stores) { return current(stores, world, playerId, now, present); },
        [call, missing = ByteSet(missing), answer](std::optional<std::optional<StoredCharacter>> character) {
            // The outer optional is empty when the store failed and the inner one when the player
            // has no character; both answer `missing`.
            if (!character || !*character) {
                call->reply->send(missing);
                return;
            }
            call->reply->send(answer(**character));
        });
}

// A stored link wins; otherwise the sex's default avatar is used, or an empty link when the sex is
// unknown to the world.
ByteSet avatarLink(const Game& game, const StoredCharacter& c) {
    if (!c.avatarLink.empty()) {
        return c.avatarLink;
    }
    const World::Sex* sex = game.world().findSex(c.sex);
    return sex ? game.pictureLink(sex->avatar) : ByteSet();
}

// The body picture falls back to "0" rather than an empty link when the sex is unknown.
ByteSet bodyLink(const Game& game, const StoredCharacter& c) {
    if (!c.bodyLink.empty()) {
        return c.bodyLink;
    }
    const World::Sex* sex = game.world().findSex(c.sex);
    return sex ? game.pictureLink(sex->body) : ByteSet("0");
}

struct CreateRequest {
    ByteSet name;
    ByteSet nameKey;
    const World::Sex* sex = nullptr;
    const World::Race* race = nullptr;
    Attributes allocated;
    ByteSet avatarLink;
};

// Every field of "06" checked against the rules and the world; nothing when any is wrong.
std::optional<CreateRequest> readCreateRequest(const Call& call, const World& world) {
    FieldList fields(separators::FIELD_SEPARATOR);
    // The field count must match exactly, so a request with an extra or a missing field is
    // refused.
    if (fields.parse(call.request.data) != CREATE_FIELDS || !call.speaksFor(fields.bytes(1))) {
        return std::nullopt;
    }
    CreateRequest request;
    request.name = fields.bytes(2);
    request.sex = world.findSex(fields.bytes(3));
    request.race = world.findRace(fields.bytes(4));
    if (!characterRules::validName(request.name) || !request.sex || !request.race) {
        return std::nullopt;
    }
    for (int i = 0; i < Attributes::COUNT; ++i) {
        const auto points = characterRules::allocation(fields.bytes(5 + i));
        if (!points) {
            return std::nullopt;
        }
        request.allocated.values[static_cast<std::size_t>(i)] = *points;
    }
    // The allocations must spend exactly the world's talent points; for example, with a pool of
    // 10, allocations summing to 9 or 11 are both refused.
    if (request.allocated.sum() != world.character.talentPoints) {
        return std::nullopt;
    }
    request.avatarLink = fields.bytes(CREATE_FIELDS);
    // An empty avatar link is allowed and means the sex's default picture; any other link must
    // pass validLink.
    if (!request.avatarLink.empty() && !characterRules::validLink(request.avatarLink)) {
        return std::nullopt;
    }
    request.nameKey = characterRules::nameKey(request.name);
    return request;
}

// A new character starts at realm 0 with that realm's lifespan, at the world's start place, with
// every timestamp at `now`. Life is computed after sex, race and allocations are set, because
// maxLife reads the character built so far.
StoredCharacter newCharacter(const World& world, const CreateRequest& request, int64_t playerId, int64_t now) {
    StoredCharacter c;
    c.playerId = playerId;
    c.name = request.name;
    c.sex = request.sex->name;
    c.race = request.race->name;
    c.allocated = request.allocated;
    c.avatarLink = request.avatarLink; // empty: the default picture of the sex
    c.realm = 0;
    c.lifespan = world.realm(0).lifespan;
    c.place = world.start.key;
    c.cultivationAt = now;
    c.seenAt = now;
    c.life = characterGrowth::maxLife(world, c);
    c.lifeAt = now;
    c.createdAt = now;
    c.startAge = world.character.startAge;
    c.identity = world.character.identity;
    c.title = c.faction = c.factionPost = world.character.none;
    c.father = c.mother = c.master = c.partner = world.character.none;
    return c;
}

} // namespace

void markPresence(const Call& call) {
    ServerContext& ctx = call.ctx;
    // Does nothing without a session or a logged-in player, or when presence is not yet due. The
    // write runs in the background and its result is ignored.
    const int64_t playerId = call.session ? call.session->playerId : 0;
    const int64_t now = ctx.wallClock();
    if (playerId <= 0 || !ctx.game.presenceDue(playerId, now)) {
        return;
    }
    const World& world = ctx.game.world();
    ctx.store.submit([&world, playerId, now](Stores& stores) { current(stores, world, playerId, now, true); },
                     [](bool) {});
}

// Answers -1 for an empty id, -2 for someone else's id, "0" when there is no character or the
// store failed, and "1" once the character has arrived.
void enterGame(const CallPtr& call) {
    const ByteView id = call->request.data;
    if (id.empty()) {
        call->reply->send("-1");
        return;
    }
    if (!call->speaksFor(id)) {
        call->reply->send("-2");
        return;
    }
    answerWithCharacter(call, "0", [call](const StoredCharacter& c) {
        // Entering the game puts the character at its place, where the others see it arrive.
        const World::Place& place = call->ctx.game.world().placeOrStart(c.place);
        // A client entering anew ends what the player's earlier client had open.
        call->ctx.social.cancelTrade(c.playerId);
        call->ctx.social.presence.arrive(c.playerId, c.name, c.race, place.key, call->peer);
        return ByteSet("1");
    });
}

void talentPool(const CallPtr& call) {
    // Answers "0" to a session with no logged-in player instead of revealing the pool.
    if (call->session->playerId <= 0) {
        call->reply->send("0");
        return;
    }
    call->reply->send(decimal(call->ctx.game.world().character.talentPoints));
}

void createCharacter(const CallPtr& call) {
    ServerContext& ctx = call->ctx;
    const World& world = ctx.game.world();
    const auto request = readCreateRequest(*call, world);
    if (!request) {
        call->reply->send("-1");
        return;
    }
    const int64_t playerId = call->session->playerId;
    const int64_t now = ctx.wallClock();
    // The character is built completely before the transaction. The transaction only checks and
    // stores it, so "6" answers "2" when created, "3" for a taken name, -1 for bad fields, an
    // existing character or a refused create, and "0" when the store failed.
    const StoredCharacter character = newCharacter(world, *request, playerId, now);
    ctx.game.presenceDue(playerId, now); // the creation itself marks the player present
    enum class Created { Ok, NameTaken, Refused };
    ctx.store.run<Created>(
        [character, nameKey = request->nameKey](Stores& stores) {
            // The existing-character check comes before the name check, so a second character is
            // refused with -1 even when its name is also taken.
            if (stores.characters.has(character.playerId)) {
                return Created::Refused; // one character per account
            }
            if (stores.characters.nameTaken(nameKey)) {
                return Created::NameTaken;
            }
            return stores.characters.create(character, nameKey) ? Created::Ok : Created::Refused;
        },
        [call, playerId](std::optional<Created> created) {
            if (!created) {
                call->reply->send("0");
                return;
            }
            switch (*created) {
            case Created::Ok:
                spdlog::info("character: player {} created a character", playerId);
                call->reply->send("2");
                break;
            case Created::NameTaken:
                call->reply->send("3");
                break;
            case Created::Refused:
                call->reply->send("-1");
                break;
            }
        });
}

void attributes(const CallPtr& call) {
    const ByteView id = call->request.data;
    // Answers "0" for an empty id and "1" for an id that is not the session's player.
    if (id.empty()) {
        call->reply->send("0");
        return;
    }
    if (!call->speaksFor(id)) {
        call->reply->send("1");
        return;
    }
    const Game& game = call->ctx.game;
    answerWithCharacter(call, "0", [&game](const StoredCharacter& c) {
        const World& world = game.world();
        // Fields in order: name, avatar link, max life, life, cultivation cap, cultivation, realm
        // name.
        FieldList fields(separators::FIELD_SEPARATOR);
        fields.add(c.name);
        fields.add(avatarLink(game, c));
        fields.add(characterGrowth::maxLife(world, c));
        fields.add(c.life);
        fields.add(characterGrowth::cultivationCap(world, c));
        fields.add(c.cultivation);
        fields.add(world.realm(c.realm).name);
        return fields.build();
    });
}

ByteSet personalInfoFields(const ServerContext& ctx, const StoredCharacter& c) {
    const Game& game = ctx.game;
    const World& world = game.world();
    const int64_t now = ctx.wallClock();
    // secondsPerYear is clamped to at least 1 so the age never divides by zero.
    const int64_t secondsPerYear = std::max<int64_t>(1, ctx.content.clock().secondsPerYear);
    const Attributes total = characterGrowth::total(world, c);
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(c.name);
    fields.add(world.realm(c.realm).name);
    fields.add(c.identity);
    fields.add(c.title);
    fields.add(c.faction);
    fields.add(c.factionPost);
    fields.add(c.rebirths);
    fields.add(c.lifespan);
    // Age is startAge plus whole elapsed years, with a clock before createdAt counting as none.
    // For example, startAge 16, 250 seconds elapsed and 100 seconds per year give 16 + 2 = 18.
    fields.add(c.startAge + std::max<int64_t>(0, now - c.createdAt) / secondsPerYear);
    fields.add(c.race);
    fields.add(c.sex);
    fields.add(c.father);
    fields.add(c.mother);
    fields.add(c.master);
    fields.add(c.partner);
    // The seven attribute totals follow this fixed order, whatever order Attributes itself keeps.
    for (const auto a : {Attributes::CONSTITUTION, Attributes::COMPREHENSION, Attributes::MIND, Attributes::SENSE,
                         Attributes::AGILITY, Attributes::SOUL, Attributes::LUCK}) {
        fields.add(total[a]);
    }
    fields.add(c.sin);
    fields.add(bodyLink(game, c));
    return fields.build();
}

void personalInfo(const CallPtr& call) {
    // Both a mismatched id and a missing character answer -1.
    if (!call->speaksFor(call->request.data)) {
        call->reply->send("-1");
        return;
    }
    const ServerContext& ctx = call->ctx;
    answerWithCharacter(call, "-1", [&ctx](const StoredCharacter& c) { return personalInfoFields(ctx, c); });
}

void setBodyImage(const CallPtr& call) {
    FieldList fields(separators::FIELD_SEPARATOR);
    // Exactly two fields, id and link, are accepted; an invalid link answers -3 before the store
    // is touched.
    if (fields.parse(call->request.data) != 2 || !call->speaksFor(fields.bytes(1))) {
        call->reply->send("-1");
        return;
    }
    ByteSet link = fields.bytes(2);
    if (!characterRules::validLink(link)) {
        call->reply->send("-3");
        return;
    }
    const int64_t playerId = call->session->playerId;
    markPresence(*call);
    call->ctx.store.run<bool>(
        [playerId, link = std::move(link)](Stores& stores) { return stores.characters.setBodyLink(playerId, link); },
        [call](std::optional<bool> stored) {
            if (!stored) {
                call->reply->send("0");
                return;
            }
            // Answers "1" when the link was stored, -2 when setBodyLink refused, and "0" when the
            // store failed.
            call->reply->send(*stored ? "1" : "-2");
        });
}

} // namespace qp::server::characterRequests
