#include "server/store/StoreQueue.h"

#include "server/store/Database.h"
#include "server/store/Stores.h"

#include <spdlog/spdlog.h>

#include <exception>

namespace qp::server {

// For now the work runs at once on the caller's thread inside its own transaction; `done`
// still runs later on the network thread, as it will once the store has a thread of its own.
void StoreQueue::submit(std::function<void(Stores&)> work, std::function<void(bool)> done) {
    bool committed = false;
    try {
        Database::Transaction transaction(*m_stores.db);
        if (transaction.active()) {
            work(m_stores);
            committed = transaction.commit();
        }
    } catch (const std::exception& e) {
        spdlog::error("store: work failed: {}", e.what());
    }
    asio::post(m_executor, [done = std::move(done), committed] { done(committed); });
}

} // namespace qp::server
