#include "server/store/StoreQueue.h"

#include "net/Asio.h"
#include "server/store/Database.h"
#include "server/store/Stores.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <pthread.h>

namespace qp::server {

StoreQueue::StoreQueue(Stores& stores, asio::any_io_executor executor)
    : m_stores(stores), m_executor(std::move(executor)), m_thread([this] { loop(); }) {}

StoreQueue::~StoreQueue() {
    stop();
}

void StoreQueue::submit(std::function<void(Stores&)> work, std::function<void(bool)> done) {
    Item item{std::move(work), std::move(done), asio::make_work_guard(m_executor)};
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(std::move(item));
            m_wake.notify_one();
            return;
        }
    }
    spdlog::error("store: work submitted after the store stopped");
    asio::post(m_executor, [done = std::move(item.done)] { done(false); });
}

void StoreQueue::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_one();
    }
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

void StoreQueue::loop() {
    ::pthread_setname_np(::pthread_self(), "qp-store"); // as `top -H` and the benchmarks show it
    std::vector<Item> batch;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) {
                return; // stopping, and everything submitted has run
            }
            while (!m_queue.empty() && batch.size() < MAX_BATCH) {
                batch.push_back(std::move(m_queue.front()));
                m_queue.pop_front();
            }
        }
        runBatch(batch);
        batch.clear();
    }
}

void StoreQueue::runBatch(std::vector<Item>& batch) {
    Database& db = *m_stores.db;
    std::vector<char> committed(batch.size(), 0);
    // Another process (an admin command) may hold the write lock: each attempt waits the
    // database's busy timeout. Only the store's thread waits; the network thread carries on.
    std::optional<Database::Transaction> transaction;
    for (int attempt = 0; attempt < BEGIN_ATTEMPTS; ++attempt) {
        transaction.emplace(db);
        if (transaction->active()) {
            break;
        }
        spdlog::warn("store: the database is busy; {} works wait", batch.size());
    }
    if (!transaction->active()) {
        spdlog::error("store: cannot begin a transaction; {} works failed", batch.size());
        finish(batch, committed);
        return;
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (!db.execute("SAVEPOINT work")) {
            continue;
        }
        bool ok = true;
        try {
            batch[i].work(m_stores);
        } catch (const std::exception& e) {
            spdlog::error("store: work failed: {}", e.what());
            ok = false;
        } catch (...) {
            spdlog::error("store: work failed");
            ok = false;
        }
        if (sqlite3_get_autocommit(db.handle())) {
            // SQLite rolled the whole transaction back (disk full, I/O error): everything of the
            // batch so far is gone, and the rest must not run outside a transaction.
            spdlog::error("store: the transaction was rolled back; {} works failed", batch.size());
            std::fill(committed.begin(), committed.end(), 0);
            finish(batch, committed);
            return;
        }
        if (!ok) {
            db.execute("ROLLBACK TO work");
        }
        db.execute("RELEASE work");
        committed[i] = ok;
    }
    if (!transaction->commit()) {
        spdlog::error("store: commit failed; {} works failed", batch.size());
        std::fill(committed.begin(), committed.end(), 0);
    }
    finish(batch, committed);
}

void StoreQueue::finish(std::vector<Item>& batch, const std::vector<char>& committed) {
    struct Done {
        std::function<void(Stores&)> work;
        std::function<void(bool)> done;
        bool committed;
    };
    // One hand-over for the batch: the network thread runs the dones in submission order. The
    // works go along, so that what they captured (a request's reply, its connection) is let go
    // on the thread it belongs to, never on the store's. The batch's work guards are released
    // only after that.
    std::vector<Done> dones;
    dones.reserve(batch.size());
    std::vector<asio::executor_work_guard<asio::any_io_executor>> guards;
    guards.reserve(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        dones.push_back({std::move(batch[i].work), std::move(batch[i].done), committed[i] != 0});
        guards.push_back(std::move(batch[i].guard));
    }
    asio::post(m_executor, [dones = std::move(dones), guards = std::move(guards)]() mutable {
        for (auto& d : dones) {
            if (d.done) {
                d.done(d.committed);
            }
        }
        dones.clear();
        guards.clear();
    });
}

} // namespace qp::server
