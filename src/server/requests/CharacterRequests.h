#pragma once

#include "server/requests/Call.h"
#include "server/store/CharacterStore.h"

// Entering the game "04", the talent pool "05", character creation "06", the attribute panel
// "07", personal information "60" and the body image "61".
namespace qp::server::characterRequests {

// "04": the player id. Answers -1 for empty data, -2 when the id is not the session's player,
// 0 while the account has no character, 1 when it has one.
void enterGame(const CallPtr& call);

// "05": answers the number of talent points a new character spreads (0 when nobody is logged
// in on the session: a reply without data would not reach the client).
void talentPool(const CallPtr& call);

// "06": id, name, sex, race, the seven allocated attributes and the avatar link, each followed
// by "|&|". Answers 2 when the character is created (committed first), 3 when the name is
// taken, -1 for anything malformed or not allowed (another player's id, a second character,
// points that do not add up to the pool, unknown sex or race, a bad name or link), 0 when the
// store fails.
void createCharacter(const CallPtr& call);

// "07": the player id. Answers name, avatar link, maximum and current life, cultivation cap and
// current cultivation, realm, each followed by "|&|"; 1 for another player's id, 0 for empty
// data or no character.
void attributes(const CallPtr& call);

// "60": the player id. Answers the 24 fields of the personal information, or -1.
void personalInfo(const CallPtr& call);

// The 24 fields of "60" for a character (also what a granted probe reads, "62").
ByteSet personalInfoFields(const ServerContext& ctx, const StoredCharacter& c);

// "61": id and an http/https link, each followed by "|&|". Answers 1 when the link is stored,
// -3 for a link that is refused, -2 without a character, -1 for malformed data or another
// player's id, 0 when the store fails.
void setBodyImage(const CallPtr& call);

// The session's player was heard from (keep-alive and requests): growth counts this time as
// online. Written at most once a minute per player.
void markPresence(const Call& call);

} // namespace qp::server::characterRequests
