/*
 * Builds guide lines by putting a fixed GBK tag before the text, and pushes them to one player
 * through presence.
 */
#include "server/social/Notices.h"

#include "server/requests/ServerContext.h"
#include "server/social/Social.h"
#include "text/Gbk.h"

namespace qp::server::notices {

ByteSet line(ByteView text) {
    return gbk("/#亮绿/ 【指引】/#白色/ ") + ByteSet(text);
}

void tell(ServerContext& ctx, int64_t playerId, ByteView text) {
    ctx.social.presence.pushTo(playerId, "02", line(text));
}

} // namespace qp::server::notices
