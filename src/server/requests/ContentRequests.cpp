/*
 * Answers the version, announcement and keep-alive requests. The first two send the content
 * store's text as it stands. The keep-alive checks the id, records presence, then replies with the
 * world clock's era and year at the server's wall-clock time.
 */
#include "server/requests/ContentRequests.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/content/ContentStore.h"
#include "server/requests/CharacterRequests.h"

namespace qp::server::contentRequests {

void versionInfo(const CallPtr& call) { call->reply->send(call->ctx.content.versionInfo()); }

void announcement(const CallPtr& call) { call->reply->send(call->ctx.content.announcement()); }

void keepAlive(const CallPtr& call) {
    // The data is the bare player id, with no separators.
    if (!call->speaksFor(call->request.data)) {
        call->reply->send("-1");
        return;
    }
    characterRequests::markPresence(*call);
    const WorldClock::Reading now = call->ctx.content.clock().at(call->ctx.wallClock());
    FieldList fields(separators::BAR_SEPARATOR);
    fields.add(now.era);
    fields.add(now.year);
    call->reply->send(fields.build());
}

} // namespace qp::server::contentRequests
