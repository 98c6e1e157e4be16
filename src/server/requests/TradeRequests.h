#pragma once

#include "server/requests/Call.h"

// Face-to-face trade between two characters at one place. The trade is the server's: it keeps
// both sides' offers itself, checks every offer against the backpack, and completes the
// exchange in one store work. Ids are the players' ids (the clients' tokens). DF0002 messages
// from clients get no reply; a refused one is dropped (or answered with a push where the client
// shows a refusal) and changes nothing.
namespace qp::server::tradeRequests {

// DF0002 "03": id "|" target id "|". Push "03" to the inviter: 1 the invitation went out (the
// target gets push "04": inviter name "|&|" inviter id), -1 malformed or oneself, -2 the target
// is not online at the inviter's place, -3 either is trading already or this invitation still
// waits for its answer.
void invite(const CallPtr& call);

// DF0002 "05": inviter id "|" id "|" answer "|" (1 accept, 2 refuse), only for an invitation
// that waits for this player. A refusal: push "05" -1 to the inviter. An acceptance opens the
// trade when both are still at one place and free: push "05" 1 to the inviter and push "06"
// inviter id "|" invited id to both (else push "03" -2 or -3 to the inviter).
void answer(const CallPtr& call);

// DF0002 "07": the trade's two ids "|" apart, in either order: push "07" -1 to both.
void cancel(const CallPtr& call);

// DF0002 "08": stack id "|" quantity "|" id "|" peer id "|". The stack must be the player's
// and hold the quantity on top of what is offered of it already; the player must not have
// confirmed. Push "08" offer "|&|" owner id to both; the offer is the stack's whole offer.
void offer(const CallPtr& call);

// DF0002 "09": stack id "|" id "|" peer id "|". Push "09" stack id "|" owner id to both.
void withdraw(const CallPtr& call);

// DF0002 "10": id "|" peer id "|". Push "10" id to both.
void confirm(const CallPtr& call);

// DF0002 "11": id "|&|" peer id "|&|" own offers "|&|" peer's offers "|&|", sent once both
// confirmed. A summary that differs from the server's record cancels the trade; when both agree
// the exchange runs (push "07" -2 to both, or -1 when it could not happen).
void summary(const CallPtr& call);

// "47": id "|" peer id "|" of an open trade: own name "|&|" peer's name "|&|" the player's
// stacks (stack id "|￥|" name, "|*|" apart); -1 otherwise.
void contents(const CallPtr& call);

// "48": id "|" stack id "|": stack id "|" how many of it may still be offered; -1 for a stack
// not the player's.
void stackQuantity(const CallPtr& call);

} // namespace qp::server::tradeRequests
