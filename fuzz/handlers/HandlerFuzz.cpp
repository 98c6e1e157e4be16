// Sequences of requests and client messages of every code, from two logged-in players, through
// the router and the handlers over an in-memory store (GameUnderTest). An input is text, one step
// a line:
//   A15 $          player A sends DF0001 "15" with data "$" (B: the other player)
//   a02 $|&|hi|&|qingping_town|&|0|&|   player A sends DF0002 "02" (b: the other player)
//   +30            the clock moves on 30 seconds
// In the data "$" stands for the sender's player id and "%" for the other player's.
// What must hold whatever comes in:
//  - nothing crashes (the build has AddressSanitizer and UBSan);
//  - the item units in backpacks, foundations and at the places (what the resources hold at that
//    time) never grow, except by engraving ("38": a technique becomes a scroll);
//  - a request answered with a refusal (a negative number) changes nothing in the store.
// Registration and login hash a password, which is slow on purpose: one of them per input.
// QP_FUZZ_TRACE=1 prints every step and its answer (to see what a seed reaches):
//   QP_FUZZ_TRACE=1 build-fuzz/bin/fuzz_server_handlers fuzz/handlers/seeds/A21
#include "GameUnderTest.h"
#include "protocol/Envelope.h"
#include "text/Number.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using qp::ByteSet;
using qp::ByteView;
using qp::fuzz::GameUnderTest;
using qp::fuzz::Ledger;

constexpr int MAX_STEPS = 64;
constexpr int64_t MAX_WAIT = 7 * 24 * 3600;

[[noreturn]] void broken(const char* rule, ByteView code, ByteView data) {
    std::fprintf(stderr, "handler fuzz: %s after \"%.*s\" with data \"%.*s\"\n", rule, static_cast<int>(code.size()),
                 code.data(), static_cast<int>(data.size()), data.data());
    std::abort();
}

ByteSet expand(ByteView data, const ByteSet& own, const ByteSet& other) {
    ByteSet out;
    for (const char c : data) {
        if (c == '$') {
            out += own;
        } else if (c == '%') {
            out += other;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A bare negative number: the answer of a request that was refused.
bool refusal(const ByteSet& reply) {
    if (reply.size() < 2 || reply[0] != '-') {
        return false;
    }
    for (std::size_t i = 1; i < reply.size(); ++i) {
        if (reply[i] < '0' || reply[i] > '9') {
            return false;
        }
    }
    return true;
}

void step(GameUnderTest& game, ByteView line, bool& hashed) {
    if (line.size() >= 2 && line[0] == '+') {
        game.advanceClock(std::min(std::max<int64_t>(qp::toInt64(line.substr(1)), 0), MAX_WAIT));
        return;
    }
    if (line.size() < 3) {
        return;
    }
    const char who = line[0];
    int player;
    ByteView cls;
    switch (who) {
    case 'A':
        player = 0;
        cls = qp::envelope::CLASS_REQUEST;
        break;
    case 'B':
        player = 1;
        cls = qp::envelope::CLASS_REQUEST;
        break;
    case 'a':
        player = 0;
        cls = qp::envelope::CLASS_PUSH;
        break;
    case 'b':
        player = 1;
        cls = qp::envelope::CLASS_PUSH;
        break;
    default:
        return;
    }
    const ByteView code = line.substr(1, 2);
    const bool request = cls == qp::envelope::CLASS_REQUEST;
    if (request && (code == "01" || code == "02")) {
        if (hashed) {
            return;
        }
        hashed = true;
    }
    const ByteView rest = line.substr(3);
    const ByteSet data = expand(rest.empty() || rest[0] != ' ' ? rest : rest.substr(1), game.playerIdText(player),
                                game.playerIdText(1 - player));
    const Ledger before = game.ledger();
    const auto reply = game.send(player, cls, code, data);
    const Ledger after = game.ledger();
    if (std::getenv("QP_FUZZ_TRACE")) {
        std::fprintf(stderr, "%c%.*s %.*s -> %s (items %lld -> %lld)\n", who, static_cast<int>(code.size()),
                     code.data(), static_cast<int>(data.size()), data.data(), reply ? reply->c_str() : "(no answer)",
                     static_cast<long long>(before.items), static_cast<long long>(after.items));
    }
    if (after.items > before.items && !(request && code == "38")) {
        broken("items appeared", code, data);
    }
    if (request && reply && refusal(*reply) && after.digest != before.digest) {
        broken("a refused request changed the store", code, data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    GameUnderTest& game = GameUnderTest::instance();
    game.beginRun();
    const ByteView input(reinterpret_cast<const char*>(bytes), size);
    bool hashed = false;
    std::size_t at = 0;
    for (int steps = 0; steps < MAX_STEPS && at < input.size(); ++steps) {
        std::size_t end = input.find('\n', at);
        if (end == ByteView::npos) {
            end = input.size();
        }
        step(game, input.substr(at, end - at), hashed);
        at = end + 1;
    }
    game.endRun();
    return 0;
}
