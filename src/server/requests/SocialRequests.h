#pragma once

#include "server/requests/Call.h"

// Between players: chat (DF0002 "02"), probing the spiritual sense (DF0002 "12", its answer
// DF0002 "13") and reading a probed character's record (DF0001 "62"). DF0002 messages from
// clients get no reply: a refused one is dropped and changes nothing.
namespace qp::server::socialRequests {

// Longest chat line, in characters.
inline constexpr std::size_t MAX_CHAT_CHARACTERS = 200;

// DF0002 "02": id + "|&|" + text + "|&|" + place + "|&|" + channel + "|&|". Channel "1" reaches
// everyone at the speaker's place, an empty one everyone in the world. The server composes the
// line (channel, the speaker's name, the text with its markup made harmless) and pushes it as
// DF0002 "02". Empty lines, lines over MAX_CHAT_CHARACTERS, control characters and a speaker
// over the rate are dropped; a speaker over the rate is told once.
void chat(const CallPtr& call);

// DF0002 "12": id + "|" + target id + "|". The target must be another character at the
// prober's place. Both sides get push "12" (outcome, the other's name, the other's id, role); a
// stronger prober is granted the record at once, otherwise the target's answer decides.
void probe(const CallPtr& call);

// DF0002 "13": target id + "|" + prober id + "|" + answer + "|" (1 allow, 2 refuse), only for a
// probe that waits for this target. The prober gets push "13" (target id, answer).
void answerProbe(const CallPtr& call);

// "62": a character's id. Answers its 24 fields of "60" to a player holding a probe of it
// granted within the last minutes; -1 to anyone else.
void probedRecord(const CallPtr& call);

} // namespace qp::server::socialRequests
