/*
 * Answers registration and login requests. Each request is parsed and checked against cheap rules
 * first, then takes a place in the hash budget; its lambdas carry that place along until the
 * answer goes out. Store lookups go through store.run, which runs work on Stores and then a
 * callback; an empty result in the callback means the work failed. Password work goes through the
 * hasher's async calls. A login first asks the throttle, waits on a timer when told to, and
 * afterwards reports failed, succeeded or released, so every reserved attempt is settled.
 */
#include "server/requests/AccountRequests.h"

#include "net/Asio.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/account/AccountRules.h"
#include "server/content/ContentStore.h"
#include "server/security/HashBudget.h"
#include "server/security/LoginThrottle.h"
#include "server/security/PasswordHasher.h"
#include "server/session/SessionRegistry.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "text/Number.h"

#include <spdlog/spdlog.h>

namespace qp::server::accountRequests {
namespace {

// Account names are ASCII by the rules; anything else is not printed.
std::string printable(ByteView name) {
    return accountRules::validName(name) ? std::string(name) : std::string("<invalid name>");
}

// Reply codes: -1 unknown account, -2 wrong password, -4 banned, -5 online elsewhere, 0 when logIn
// fails, otherwise the player id. The throttle records a success before the ban check, so a banned
// player who gives the right password still clears its failures.
void finishLogin(const CallPtr& call, const ByteSet& name, const std::optional<Account>& account, bool passwordOk) {
    ServerContext& ctx = call->ctx;
    const std::string& address = call->peer->address();
    // An unknown name counts as a failure too, for both the name and the address, but it is not
    // logged.
    if (!account) {
        ctx.throttle.failed(name, address, LoginThrottle::Clock::now());
        call->reply->send("-1");
        return;
    }
    if (!passwordOk) {
        const int failures = ctx.throttle.failed(name, address, LoginThrottle::Clock::now());
        spdlog::warn("login: wrong password for account {} ({} failed in a row)", printable(name), failures);
        call->reply->send("-2");
        return;
    }
    ctx.throttle.succeeded(name, address);
    if (account->banned) {
        spdlog::info("login: banned account {} refused", printable(name));
        call->reply->send("-4");
        return;
    }
    // The connection may have opened a new session while the password was checked: the client
    // speaks with that one now, so the login goes there.
    std::shared_ptr<Session> session = call->session;
    if (const auto& current = call->peer->session(); current && call->peer->isOpen()) {
        session = current;
    }
    if (ctx.sessions.onlineElsewhere(account->id, *session, Peer::Clock::now())) {
        call->reply->send("-5");
        return;
    }
    const int64_t id = account->id;
    // The answer waits for logIn's callback. A false result from it answers 0.
    ctx.sessions.logIn(session, id, ctx.wallClock(), [call, name, id](bool ok) {
        if (!ok) {
            call->reply->send("0");
            return;
        }
        spdlog::info("login: account {} logged in as player {}", printable(name), id);
        call->reply->send(decimal(id));
    });
}

// Maps the store's Created outcome to a reply: Ok gives 4, NameTaken 2 and EmailTaken 3. Failed,
// or work that produced no outcome, gives 1.
void createAccount(const CallPtr& call, const ByteSet& name, const ByteSet& email, std::string hash) {
    const int64_t now = call->ctx.wallClock();
    struct Outcome {
        AccountStore::Created created = AccountStore::Created::Failed;
        int64_t id = 0;
    };
    call->ctx.store.run<Outcome>(
        [name, email, hash = std::move(hash), now](Stores& stores) {
            Outcome outcome;
            outcome.created = stores.accounts.create(name, email, hash, now, outcome.id);
            return outcome;
        },
        [call, name](std::optional<Outcome> outcome) {
            switch (outcome ? outcome->created : AccountStore::Created::Failed) {
            case AccountStore::Created::Ok:
                spdlog::info("register: account {} created as player {}", printable(name), outcome->id);
                call->reply->send("4");
                break;
            case AccountStore::Created::NameTaken:
                call->reply->send("2");
                break;
            case AccountStore::Created::EmailTaken:
                call->reply->send("3");
                break;
            case AccountStore::Created::Failed:
                call->reply->send("1");
                break;
            }
        });
}

// `place` is the attempt's place in the hash budget, kept until the answer.
void checkPassword(const CallPtr& call, ByteSet name, ByteSet password, std::shared_ptr<void> place) {
    // The hash-budget place rides from lambda to lambda, ending in the verify callback.
    ServerContext& ctx = call->ctx;
    ctx.store.run<std::optional<Account>>(
        [name](Stores& stores) { return stores.accounts.findByName(name); },
        [call, name, password = std::move(password),
         place = std::move(place)](std::optional<std::optional<Account>> found) mutable {
            // The store work failed. The reserved attempt is handed back without counting as a
            // failure, and the client gets 0.
            if (!found) {
                call->ctx.throttle.released(name, call->peer->address());
                call->reply->send("0");
                return;
            }
            // An unknown account is still verified, against an empty hash. finishLogin then
            // answers -1 because the account is missing, whatever ok says.
            std::string hash = *found ? (*found)->passwordHash : std::string();
            call->ctx.hasher.verifyAsync(std::move(hash), std::move(password),
                                         [call, name = std::move(name), account = std::move(*found),
                                          place = std::move(place)](bool ok) { finishLogin(call, name, account, ok); });
        });
}

} // namespace

// Checks run in this order: exactly three fields, else 0; registration open, else 5; the account
// rules, else 1; a hash-budget place, else 0. Only after all four does it use the store and the
// hasher.
void registerAccount(const CallPtr& call) {
    ServerContext& ctx = call->ctx;
    FieldList fields(separators::IMAGE_FIELD_SEPARATOR);
    if (fields.parse(call->request.data) != 3) {
        call->reply->send("0");
        return;
    }
    const ByteSet name = fields.bytes(1);
    // Not const, so it can be moved into the callbacks.
    ByteSet password = fields.bytes(2);
    const ByteSet email = fields.bytes(3);
    if (!ctx.content.registrationOpen()) {
        call->reply->send("5");
        return;
    }
    if (!accountRules::validName(name) || !accountRules::validPassword(password) || !accountRules::validEmail(email)) {
        call->reply->send("1");
        return;
    }
    // Taken per peer and address. It is empty when the budget has no room.
    auto place = ctx.hashBudget.take(call->peer.get(), call->peer->address());
    if (!place) {
        spdlog::warn("register: too many password hashes in hand, refused");
        call->reply->send("0");
        return;
    }
    // Taken names are answered before the costly hash; create() checks again.
    ctx.store.run<ByteSet>(
        [name, email](Stores& stores) -> ByteSet {
            if (stores.accounts.nameTaken(name)) {
                return "2";
            }
            return stores.accounts.emailTaken(email) ? "3" : "";
        },
        [call, name, email, password = std::move(password),
         place = std::move(place)](std::optional<ByteSet> taken) mutable {
            // The work gives "2" for a taken name, "3" for a taken e-mail, and empty when both are
            // free. A failed work answers 1, a code is sent as it is, and empty goes on to
            // hashing.
            if (!taken || !taken->empty()) {
                call->reply->send(taken ? *taken : ByteSet("1"));
                return;
            }
            call->ctx.hasher.hashAsync(std::move(password),
                                       [call, name, email, place = std::move(place)](std::string hash) {
                                           // An empty hash means hashing failed.
                                           if (hash.empty()) {
                                               spdlog::error("register: cannot hash a password");
                                               call->reply->send("1");
                                               return;
                                           }
                                           createAccount(call, name, email, std::move(hash));
                                       });
        });
}

// Answers 0, before any store or hash work, unless there are exactly two fields and both are
// within their length limits and not empty. The full name rules are not applied here. Closed
// logins answer -3.
void logIn(const CallPtr& call) {
    ServerContext& ctx = call->ctx;
    FieldList fields(separators::IMAGE_FIELD_SEPARATOR);
    if (fields.parse(call->request.data) != 2) {
        call->reply->send("0");
        return;
    }
    ByteSet name = fields.bytes(1);
    ByteSet password = fields.bytes(2);
    if (name.empty() || password.empty() || name.size() > accountRules::MAX_NAME_BYTES ||
        password.size() > accountRules::MAX_PASSWORD_BYTES) {
        call->reply->send("0");
        return;
    }
    if (!ctx.content.loginsOpen()) {
        call->reply->send("-3");
        return;
    }
    auto place = ctx.hashBudget.take(call->peer.get(), call->peer->address());
    if (!place) {
        spdlog::warn("login: too many password checks in hand, refused");
        call->reply->send("0");
        return;
    }
    // Empty when too many attempts for this name are already waiting. Otherwise it holds the delay
    // to wait first; zero means no delay.
    const auto wait = ctx.throttle.reserve(name, call->peer->address(), LoginThrottle::Clock::now());
    if (!wait) {
        spdlog::warn("login: too many attempts for account {} wait already, refused", printable(name));
        call->reply->send("0");
        return;
    }
    if (wait->count() == 0) {
        checkPassword(call, std::move(name), std::move(password), std::move(place));
        return;
    }
    spdlog::warn("login: account {} is slowed down by {} ms after failed logins", printable(name), wait->count());
    // The timer rides in its own handler, so it lives until it fires. The handler ignores the
    // wait's error code and checks the password either way.
    auto timer = std::make_shared<asio::steady_timer>(ctx.executor, *wait);
    timer->async_wait([call, timer, name = std::move(name), password = std::move(password),
                       place = std::move(place)](const auto&) mutable {
        checkPassword(call, std::move(name), std::move(password), std::move(place));
    });
}

} // namespace qp::server::accountRequests
