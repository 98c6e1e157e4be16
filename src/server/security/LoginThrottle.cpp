/*
 * Keeps one Record per address and one per account-and-address pair in a single map, told apart by
 * the key's first byte. reserve() counts an attempt as waiting on both records and spaces attempts
 * by pushing each record's nextTurn one delay further. failed(), succeeded() or released() then
 * takes the waiting count back off.
 */
#include "server/security/LoginThrottle.h"

#include <algorithm>

namespace qp::server {
namespace {

ByteSet addressKey(const std::string& address) {
    return "a" + address;
}

ByteSet pairKey(ByteView account, const std::string& address) {
    ByteSet key = "p" + address;
    key += '\0';
    key += account;
    return key;
}

} // namespace

// The first delay applies once failures equal the free count and doubles with each further
// failure: with free 3 and 500 ms, 3 failures wait 500 ms and 5 wait 2000 ms. The loop stops at
// the cap, so large counts cannot overflow.
std::chrono::milliseconds LoginThrottle::delay(int failures, int free) const {
    const int over = failures - free;
    if (over < 0) {
        return std::chrono::milliseconds(0);
    }
    auto delay = m_policy.firstDelay;
    for (int i = 0; i < over && delay < m_policy.maxDelay; ++i) {
        delay *= 2;
    }
    return std::min(delay, m_policy.maxDelay);
}

LoginThrottle::Record& LoginThrottle::record(const ByteSet& key, Clock::time_point now) {
    // Pruning runs only when the map holds more than 10000 records, so idle records can stay until
    // then.
    if (m_records.size() > 10000) {
        prune(now);
    }
    Record& r = m_records[key];
    // A record with nothing waiting that has been quiet longer than forgetAfter starts over, so
    // old failures stop counting.
    if (r.waiting == 0 && now - r.last > m_policy.forgetAfter) {
        r = Record{};
    }
    return r;
}

std::optional<std::chrono::milliseconds> LoginThrottle::reserve(ByteView account, const std::string& address,
                                                                Clock::time_point now) {
    Record& pair = record(pairKey(account, address), now);
    Record& byAddress = record(addressKey(address), now);
    // An account's attempts still waiting count as failures: a burst for one account queues
    // behind the delay of each. An address's waiting attempts do not (many players may share an
    // address); once its failures slow it down, its attempts queue as well.
    const auto pairDelay = delay(pair.failures + pair.waiting, m_policy.freeFailures);
    const auto addressDelay = delay(byAddress.failures, m_policy.addressFreeFailures);
    if ((pairDelay.count() > 0 && pair.waiting >= m_policy.maxWaiting) ||
        (addressDelay.count() > 0 && byAddress.waiting >= m_policy.maxWaiting)) {
        return std::nullopt;
    }
    // Only a budget that slows attempts down limits how many wait.
    auto wait = std::chrono::milliseconds(0);
    const std::pair<Record*, std::chrono::milliseconds> budgets[] = {{&pair, pairDelay}, {&byAddress, addressDelay}};
    for (const auto& [r, d] : budgets) {
        if (d.count() > 0) {
            // Each attempt takes the turn after the last one reserved. With 3 failures and free 3,
            // the first of two attempts sent together waits 500 ms; the second, whose waiting
            // count raises its delay to 1000 ms, waits 1500 ms. The ceil keeps a wait from
            // rounding down below its turn.
            r->nextTurn = std::max(now, r->nextTurn) + d;
            wait = std::max(wait, std::chrono::ceil<std::chrono::milliseconds>(r->nextTurn - now));
        }
        ++r->waiting;
        r->last = now;
    }
    return wait;
}

int LoginThrottle::failed(ByteView account, const std::string& address, Clock::time_point now) {
    // Uses the map directly rather than record(), so a failure never resets the record; the pair's
    // failure count, including this one, is returned.
    Record& byAddress = m_records[addressKey(address)];
    byAddress.waiting = std::max(0, byAddress.waiting - 1);
    ++byAddress.failures;
    byAddress.last = now;
    Record& pair = m_records[pairKey(account, address)];
    pair.waiting = std::max(0, pair.waiting - 1);
    ++pair.failures;
    pair.last = now;
    return pair.failures;
}

void LoginThrottle::succeeded(ByteView account, const std::string& address) {
    // The pair's failures are dropped entirely; the address keeps its failures, and only its
    // waiting count goes down.
    m_records.erase(pairKey(account, address));
    Record& byAddress = m_records[addressKey(address)];
    byAddress.waiting = std::max(0, byAddress.waiting - 1);
}

void LoginThrottle::released(ByteView account, const std::string& address) {
    // Only the waiting counts go down; no failure is added, because the attempt was not decided.
    for (const ByteSet& key : {pairKey(account, address), addressKey(address)}) {
        Record& r = m_records[key];
        r.waiting = std::max(0, r.waiting - 1);
    }
}

void LoginThrottle::prune(Clock::time_point now) {
    std::erase_if(m_records, [&](const auto& entry) {
        return entry.second.waiting == 0 && now - entry.second.last > m_policy.forgetAfter;
    });
}

} // namespace qp::server
