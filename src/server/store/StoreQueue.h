#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/post.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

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
class StoreQueue {
public:
    StoreQueue(Stores& stores, asio::any_io_executor executor) : m_stores(stores), m_executor(std::move(executor)) {}

    StoreQueue(const StoreQueue&) = delete;
    StoreQueue& operator=(const StoreQueue&) = delete;

    template <class Result>
    void run(std::function<Result(Stores&)> work, std::function<void(std::optional<Result>)> done) {
        auto result = std::make_shared<std::optional<Result>>();
        submit([work = std::move(work), result](Stores& stores) { *result = work(stores); },
               [done = std::move(done), result](bool committed) {
                   done(committed ? std::move(*result) : std::nullopt);
               });
    }

    // Work without a result: `done(true)` after its commit, `done(false)` when it failed.
    void submit(std::function<void(Stores&)> work, std::function<void(bool committed)> done);

    Stores& stores() { return m_stores; }
    const asio::any_io_executor& executor() const { return m_executor; }

private:
    Stores& m_stores;
    asio::any_io_executor m_executor;
};

} // namespace qp::server
