/*
 * Handles the messages between players: chat, probing another character's spiritual sense,
 * answering a probe and reading a probed record. A chat line is parsed, checked, rate-limited and
 * composed by the server, then pushed to the speaker's place or to the whole world; a nearby line
 * is also carved into that place's wall when there is one. A probe is checked against presence
 * first, the two characters' total sense is read in one store work, and the continuation checks
 * presence again before it grants or asks and pushes the outcome to both sides. Answering a probe
 * and reading a record both go through `social.probes`: only a probe that `answer` accepts can be
 * answered, and only a granted one lets the record be read.
 */
#include "server/requests/SocialRequests.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/building/BuildingBook.h"
#include "server/character/CharacterGrowth.h"
#include "server/requests/CharacterRequests.h"
#include "server/social/Social.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

namespace qp::server::socialRequests {
namespace {

// Colours chosen to read well on the client's dark chat log.
const ByteSet NEARBY_TAG = gbk("/#亮绿/ 【附近】");
const ByteSet WORLD_TAG = gbk("/#橙色/ 【世界】");
const ByteSet NAME_COLOUR = gbk("/#黄色/ ");
const ByteSet TEXT_COLOUR = gbk("/#白色/ ");
const ByteSet TOO_FAST = gbk("/#红色/ 提示：/#白色/ 道友说得太快了，先调匀气息再开口吧。");
// A full-width slash: typed text can never break the line.
const ByteSet SAFE_SLASH = gbk("／");

// Only an all-digit field of at most 18 digits is taken, so the number always fits in int64_t
// (eighteen nines is below 2^63). Zero, such as "000", gives nullopt, and so does an oversized id.
std::optional<int64_t> idOf(ByteView field) {
    if (!isDigits(field) || field.size() > 18) {
        return std::nullopt;
    }
    const int64_t id = toInt64(field);
    return id > 0 ? std::optional<int64_t>(id) : std::nullopt;
}

// The typed text as it may be shown: no control characters (nothing); colour tags ("/#亮绿/")
// stay, since the line always starts with the speaker's name in the server's colours; every
// other '/' is made full-width, so that typed text can never break the line ("//", "/换行符/")
// and start what looks like a notice of the server. '/' is never the trail byte of a GBK
// character.
std::optional<ByteSet> shownChat(ByteView text) {
    // A "/#" run counts as a colour tag only if its closing '/' is at most 16 bytes after the
    // opening one. A longer run gets no tag treatment, so its opening slash is made full-width.
    constexpr std::size_t LONGEST_TAG = 16;
    ByteSet shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        // A control byte rejects the whole text rather than being stripped, and chat then drops
        // the line.
        if (u < 0x20 || u == 0x7F) {
            return std::nullopt;
        }
        if (c != '/') {
            shown += c;
            continue;
        }
        // Example: in "a/#x/b", i = 1 and end = 4, and since 4 - 1 = 3 ≤ 16, "/#x/" is copied
        // whole and i jumps to 4. A slash with no later slash fails the npos check and becomes
        // full-width.
        const std::size_t end = text.find('/', i + 1);
        if (i + 1 < text.size() && text[i + 1] == '#' && end != ByteView::npos && end - i <= LONGEST_TAG) {
            shown += text.substr(i, end - i + 1);
            if (end + 1 < text.size() && text[end + 1] == '/') {
                shown += ' '; // a tag followed by a '/' would make "//"
            }
            i = end;
        } else {
            shown += SAFE_SLASH;
        }
    }
    return shown;
}

// The value probe compares: the sense attribute after characterGrowth::total is applied to the
// stored character.
int64_t totalSense(const World& world, const StoredCharacter& c) {
    return characterGrowth::total(world, c)[Attributes::SENSE];
}

// The fields go in the order outcome, name, id, role. Role 1 is sent to the prober and names the
// target; role 2 is sent to the target and names the prober.
ByteSet probePush(int outcome, const Presence::Person& other, int role) {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(static_cast<int64_t>(outcome));
    fields.add(other.name);
    fields.add(decimal(other.id));
    fields.add(static_cast<int64_t>(role));
    return fields.build();
}

// What is said aloud at a wall is carved into it ("信息" reads it): "name：text", with no markup
// (every '/' full-width), kept in memory and in the store.
void carve(ServerContext& ctx, const std::string& place, ByteView name, ByteView text) {
    // Only a place with an annex keeps carvings; anywhere else the line is only pushed.
    BuildingBook& book = ctx.game.buildings();
    const Annex* wall = book.annex(place);
    if (!wall) {
        return;
    }
    ByteSet line = ByteSet(name) + gbk("：");
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lead byte at or above 0x80 is copied together with its trail byte, so only single-byte
        // characters reach the slash check. A high byte at the very end falls to the else branch
        // and is kept as one byte.
        if (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) {
            line += text.substr(i, 2);
            ++i;
        } else {
            line += text[i] == '/' ? SAFE_SLASH : ByteSet(1, text[i]);
        }
    }
    // When inscribe gives 0, the line stays out of the store. Otherwise the line and that count
    // are passed to the store work unchanged.
    const int64_t keep = book.inscribe(place, line);
    if (keep == 0) {
        return;
    }
    // The lambda captures the line by value and reads the clock on the server's thread before it
    // queues. The empty completion ignores the store's outcome, so a failed write leaves the line
    // in memory only.
    ctx.store.run<bool>(
        [id = wall->id, line, keep, now = ctx.wallClock()](Stores& stores) {
            stores.annexes.inscribe(id, line, keep, now);
            return true;
        },
        [](std::optional<bool>) {});
}

} // namespace

void chat(const CallPtr& call) {
    FieldList fields(separators::FIELD_SEPARATOR);
    const int count = fields.parse(call->request.data);
    // A typed "|&|" splits the text: id, the text's pieces, place, channel.
    if (count < 4 || !call->speaksFor(fields.bytes(1))) {
        return;
    }
    ByteSet text = fields.bytes(2);
    // The middle fields are joined back with the separator. Example: "7|&|a|&|b|&|p|&|1|&|" gives
    // id 7, text "a|&|b", place "p" and channel "1".
    for (int i = 3; i <= count - 2; ++i) {
        text += separators::FIELD_SEPARATOR;
        text += fields.bytes(i);
    }
    // The place field (count - 1) is not read; the server uses the speaker's place from presence
    // instead.
    const ByteSet channel = fields.bytes(count);
    ServerContext& ctx = call->ctx;
    const int64_t speaker = call->session->playerId;
    const Presence::Person* self = ctx.social.presence.find(speaker);
    const auto shown = shownChat(text);
    // The count is taken on the raw text, so the spaces and full-width slashes added for display
    // do not count toward MAX_CHAT_CHARACTERS.
    const std::size_t characters = gbkCharacterCount(text);
    if (!self || (channel != "1" && !channel.empty()) || !shown || characters == 0 ||
        characters > MAX_CHAT_CHARACTERS) {
        return;
    }
    // The limiter is consulted only after every other check passes, so a malformed or refused line
    // does not use up the speaker's budget.
    switch (ctx.social.chat.take(speaker)) {
    case ChatLimiter::Verdict::Pass:
        break;
    case ChatLimiter::Verdict::DropAndTell:
        ctx.social.presence.pushTo(speaker, "02", TOO_FAST);
        return;
    case ChatLimiter::Verdict::Drop:
        return;
    }
    ByteSet line = channel == "1" ? NEARBY_TAG : WORLD_TAG;
    line += NAME_COLOUR;
    line += self->name;
    line += gbk("：");
    line += TEXT_COLOUR;
    line += *shown;
    if (channel == "1") {
        ctx.social.presence.pushToPlace(self->place, "02", line);
        // The wall receives the raw text, and carve's own escaping makes every '/' full-width,
        // colour tags included.
        carve(ctx, self->place, self->name, text);
    } else {
        ctx.social.presence.pushToAll("02", line);
    }
}

void probe(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    // The request must split into exactly two BAR fields, the speaker's id and the target's id.
    if (fields.parse(call->request.data) != 2 || !call->speaksFor(fields.bytes(1))) {
        return;
    }
    const auto targetId = idOf(fields.bytes(2));
    ServerContext& ctx = call->ctx;
    const int64_t proberId = call->session->playerId;
    const Presence& presence = ctx.social.presence;
    const Presence::Person* prober = presence.find(proberId);
    const Presence::Person* target = targetId ? presence.find(*targetId) : nullptr;
    // The first check runs on the server's thread and spares a store read for a target that is
    // absent, is the prober, or is elsewhere.
    if (!prober || !target || target->id == proberId || target->place != prober->place) {
        return;
    }
    struct Senses {
        int64_t prober = 0;
        int64_t target = 0;
    };
    const World& world = ctx.game.world();
    // A failed store gives the outer nullopt, and a missing character gives the inner one; either
    // way the continuation pushes nothing.
    ctx.store.run<std::optional<Senses>>(
        [&world, proberId, target = *targetId](Stores& stores) -> std::optional<Senses> {
            const auto a = stores.characters.find(proberId);
            const auto b = stores.characters.find(target);
            if (!a || !b) {
                return std::nullopt;
            }
            return Senses{totalSense(world, *a), totalSense(world, *b)};
        },
        [call, proberId, targetId = *targetId](std::optional<std::optional<Senses>> senses) {
            if (!senses || !*senses) {
                return;
            }
            Social& social = call->ctx.social;
            // Either may have gone while the store read them.
            const Presence::Person* prober = social.presence.find(proberId);
            const Presence::Person* target = social.presence.find(targetId);
            if (!prober || !target || prober->place != target->place) {
                return;
            }
            // Example: senses of 30 and 30 give 2, which goes to ask, so the target's answer
            // decides. Only a strictly higher prober sense gives 1 and an immediate grant.
            const int outcome = (*senses)->prober > (*senses)->target    ? 1
                                : (*senses)->prober == (*senses)->target ? 2
                                                                         : 3;
            if (outcome == 1) {
                social.probes.grant(proberId, targetId);
            } else {
                social.probes.ask(proberId, targetId);
            }
            // Each side gets the same outcome, named by the other's record from presence at the
            // time of the push.
            social.presence.pushTo(proberId, "12", probePush(outcome, *target, 1));
            social.presence.pushTo(targetId, "12", probePush(outcome, *prober, 2));
        });
}

void answerProbe(const CallPtr& call) {
    FieldList fields(separators::BAR_SEPARATOR);
    if (fields.parse(call->request.data) != 3 || !call->speaksFor(fields.bytes(1))) {
        return;
    }
    const auto proberId = idOf(fields.bytes(2));
    const ByteSet answer = fields.bytes(3);
    if (!proberId || (answer != "1" && answer != "2")) {
        return;
    }
    Social& social = call->ctx.social;
    const int64_t targetId = call->session->playerId;
    // A pair that answer does not accept is dropped with no push. An accepted refusal ("2") still
    // tells the prober, but only "1" grants.
    if (!social.probes.answer(*proberId, targetId)) {
        return;
    }
    if (answer == "1") {
        social.probes.grant(*proberId, targetId);
    }
    FieldList push(separators::BAR_SEPARATOR);
    push.add(decimal(targetId));
    push.add(answer);
    social.presence.pushTo(*proberId, "13", push.build());
}

void probedRecord(const CallPtr& call) {
    // The whole request data is the target's id, so any extra field makes idOf fail and the reply
    // is "-1".
    const auto targetId = idOf(call->request.data);
    ServerContext& ctx = call->ctx;
    const int64_t playerId = call->session->playerId;
    if (!targetId || playerId <= 0 || !ctx.social.probes.granted(playerId, *targetId)) {
        call->reply->send("-1");
        return;
    }
    const World& world = ctx.game.world();
    // The clock is read on the server's thread. The settled copy is returned for the answer only
    // and is not saved back.
    const int64_t now = ctx.wallClock();
    ctx.store.run<std::optional<StoredCharacter>>(
        [&world, target = *targetId, now](Stores& stores) {
            auto c = stores.characters.find(target);
            if (c) {
                characterGrowth::settle(world, *c, now);
            }
            return c;
        },
        [call](std::optional<std::optional<StoredCharacter>> c) {
            // Both a store failure and a character that no longer exists answer "-1", the same as
            // a refused request.
            if (!c || !*c) {
                call->reply->send("-1");
                return;
            }
            call->reply->send(characterRequests::personalInfoFields(call->ctx, **c));
        });
}

} // namespace qp::server::socialRequests
