/*
 * Helpers for tests that play several characters at once. enter logs in, creates the character
 * with the given points and enters the game with "04". nextPush waits for one pushed code.
 * presencePush builds the exact "01" body that others receive for a character of the race 人族.
 */
#include "Players.h"

#include "bot/CharacterSteps.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

namespace qp::test {

Player enter(TestServer& server, const std::string& account, const std::string& name, std::array<int64_t, 7> points) {
    Player p{server.loggedIn(account), {}, gbk(name)};
    p.id = p.bot->playerIdText();
    bot::characterSteps::NewCharacter c(name);
    c.points = points;
    // A return of 2 from create means the character was made, and "1" from "04" means the player
    // is in the game; both are checked with EXPECT, so the Player is returned even when one fails.
    EXPECT_EQ(bot::characterSteps::create(*p.bot, c), 2);
    EXPECT_EQ(p.bot->request("04", p.id), ByteSet("1"));
    return p;
}

std::optional<ByteSet> nextPush(Player& p, ByteView code) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto push = p.bot->awaitPush(code, 50ms)) {
            return push;
        }
        // After each 50 ms wait with no push, "08" makes the server hear from the player again, so
        // the player is not dropped while the test waits up to PATIENCE.
        p.bot->request("08", p.id);
    }
    return std::nullopt;
}

ByteSet presencePush(const Player& who, const char* event) {
    return who.id + "|&|" + who.name + "|&|" + gbk("人族") + "|&|" + event + "|&|";
}

} // namespace qp::test
