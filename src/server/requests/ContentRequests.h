#pragma once

#include "server/requests/Call.h"

// Version information "00", the announcement "03" and the keep-alive "08".
namespace qp::server::contentRequests {

// "00": "latest|website|download|notes".
void versionInfo(const CallPtr& call);
// "03": text, colour and background, each followed by "|&|".
void announcement(const CallPtr& call);
// "08": the player id; marks the player present (cultivation grows while online) and answers
// "era|year|" of the world clock, or -1 when the id is not the session's player.
void keepAlive(const CallPtr& call);

} // namespace qp::server::contentRequests
