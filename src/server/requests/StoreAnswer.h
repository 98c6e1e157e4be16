#pragma once

#include "server/requests/Call.h"
#include "server/store/StoreQueue.h"
#include "text/ByteSet.h"

#include <functional>
#include <optional>

namespace qp::server {

struct Stores;

// Runs `work` as one store work and answers the call with what it returns, after the commit;
// with `failed` when the store failed (nothing of the work was kept).
inline void answerFromStore(const CallPtr& call, ByteView failed, std::function<ByteSet(Stores&)> work) {
    call->ctx.store.run<ByteSet>(std::move(work), [call, failed = ByteSet(failed)](std::optional<ByteSet> reply) {
        call->reply->send(reply ? *reply : failed);
    });
}

} // namespace qp::server
