#pragma once

#include "net/Asio.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace qp::server {

struct Stores;

// The one way request handlers reach the database. `work` runs with the stores on the store's
// own thread, never on the network thread; `done` runs on the network thread (`executor`) after
// the work has been committed, with the work's result, or with nullopt when the work failed or
// its commit failed (nothing of it was kept). A reply that reports a change is sent from `done`.
//
// Works that arrive together may be grouped into one transaction; each work is all-or-nothing
// on its own: a work that throws is rolled back alone. Store methods that a work calls do not open
// transactions of their own.
//
// The store has one thread and the database's one connection: it takes every work that is waiting
// (at most MAX_BATCH), runs them in one BEGIN IMMEDIATE transaction with a SAVEPOINT around each,
// commits once (one disk sync for all of them) and then hands every `done` to the executor, in the
// order the works were submitted. A pending work keeps the executor's io_context running.
class StoreQueue {
public:
    static constexpr std::size_t MAX_BATCH = 1024;
    // A batch that cannot take the write lock is tried this often (each waits the busy timeout).
    static constexpr int BEGIN_ATTEMPTS = 6;

    StoreQueue(Stores& stores, asio::any_io_executor executor);
    // Stops as stop() does.
    ~StoreQueue();

    StoreQueue(const StoreQueue&) = delete;
    StoreQueue& operator=(const StoreQueue&) = delete;

    template <class Result>
    void run(std::function<Result(Stores&)> work, std::function<void(std::optional<Result>)> done) {
        auto result = std::make_shared<std::optional<Result>>();
        submit(
            [work = std::move(work), result](Stores& stores) { *result = work(stores); },
            [done = std::move(done), result](bool committed) { done(committed ? std::move(*result) : std::nullopt); });
    }

    // Work without a result: `done(true)` after its commit, `done(false)` when it failed.
    void submit(std::function<void(Stores&)> work, std::function<void(bool committed)> done);

    // Runs what was submitted before, then ends the store's thread (any thread but the store's own).
    // Works submitted later fail at once (`done(false)`). Afterwards the caller may use the stores.
    void stop();

    // Only inside a work, or after stop().
    Stores& stores() { return m_stores; }
    const asio::any_io_executor& executor() const { return m_executor; }

private:
    struct Item {
        std::function<void(Stores&)> work;
        std::function<void(bool)> done;
        asio::executor_work_guard<asio::any_io_executor> guard;
    };

    void loop();
    void runBatch(std::vector<Item>& batch);
    void finish(std::vector<Item>& batch, const std::vector<char>& committed);

    Stores& m_stores;
    asio::any_io_executor m_executor;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qp::server
