#include "server/requests/AccountRequests.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/account/AccountRules.h"
#include "server/security/LoginThrottle.h"
#include "server/security/PasswordHasher.h"
#include "server/session/SessionRegistry.h"
#include "server/store/AccountStore.h"
#include "server/content/ContentStore.h"
#include "text/Number.h"

#include <asio/steady_timer.hpp>
#include <spdlog/spdlog.h>

namespace qp::server::accountRequests {
namespace {

// Account names are ASCII by the rules; anything else is not printed.
std::string printable(ByteView name) {
    return accountRules::validName(name) ? std::string(name) : std::string("<invalid name>");
}

void finishLogin(const CallPtr& call, const ByteSet& name, bool passwordOk) {
    ServerContext& ctx = call->ctx;
    const auto account = ctx.accounts.findByName(name);
    if (!account) {
        ctx.throttle.failed(name, LoginThrottle::Clock::now());
        call->reply->send("-1");
        return;
    }
    if (!passwordOk) {
        const int failures = ctx.throttle.failed(name, LoginThrottle::Clock::now());
        spdlog::warn("login: wrong password for account {} ({} failed in a row)", printable(name), failures);
        call->reply->send("-2");
        return;
    }
    ctx.throttle.succeeded(name);
    if (account->banned) {
        spdlog::info("login: banned account {} refused", printable(name));
        call->reply->send("-4");
        return;
    }
    if (ctx.sessions.onlineElsewhere(account->id, *call->session, Peer::Clock::now())) {
        call->reply->send("-5");
        return;
    }
    if (!ctx.sessions.logIn(*call->session, account->id, ctx.wallClock())) {
        call->reply->send("0");
        return;
    }
    spdlog::info("login: account {} logged in as player {}", printable(name), account->id);
    call->reply->send(decimal(account->id));
}

void checkPassword(const CallPtr& call, ByteSet name, ByteSet password) {
    ServerContext& ctx = call->ctx;
    const auto account = ctx.accounts.findByName(name);
    std::string hash = account ? account->passwordHash : std::string();
    ctx.hasher.verifyAsync(std::move(hash), std::move(password),
                           [call, name = std::move(name)](bool ok) { finishLogin(call, name, ok); });
}

} // namespace

void registerAccount(const CallPtr& call) {
    ServerContext& ctx = call->ctx;
    FieldList fields(separators::IMAGE_FIELD_SEPARATOR);
    if (fields.parse(call->request.data) != 3) {
        call->reply->send("0");
        return;
    }
    const ByteSet name = fields.bytes(1);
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
    if (ctx.accounts.nameTaken(name)) {
        call->reply->send("2");
        return;
    }
    if (ctx.accounts.emailTaken(email)) {
        call->reply->send("3");
        return;
    }
    ctx.hasher.hashAsync(std::move(password), [call, name, email](std::string hash) {
        ServerContext& ctx = call->ctx;
        if (hash.empty()) {
            spdlog::error("register: cannot hash a password");
            call->reply->send("1");
            return;
        }
        int64_t id = 0;
        switch (ctx.accounts.create(name, email, hash, ctx.wallClock(), id)) {
        case AccountStore::Created::Ok:
            spdlog::info("register: account {} created as player {}", printable(name), id);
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
    const auto delay = ctx.throttle.delayFor(name, LoginThrottle::Clock::now());
    if (delay.count() == 0) {
        checkPassword(call, std::move(name), std::move(password));
        return;
    }
    spdlog::warn("login: account {} is slowed down by {} ms after failed logins", printable(name), delay.count());
    auto timer = std::make_shared<asio::steady_timer>(ctx.executor, delay);
    timer->async_wait([call, timer, name = std::move(name), password = std::move(password)](const auto&) mutable {
        checkPassword(call, std::move(name), std::move(password));
    });
}

} // namespace qp::server::accountRequests
