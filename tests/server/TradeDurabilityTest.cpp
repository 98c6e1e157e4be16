// Trades survive a hard kill: the real server binary is killed with SIGKILL while two bots
// complete trades in a loop; after a restart on the same data directory every item kind is
// held in exactly the quantity it was before (each exchange happened whole or not at all).
#include "bot/BotClient.h"
#include "bot/CharacterSteps.h"
#include "protocol/Separators.h"
#include "server/store/Database.h"
#include "server/store/Stores.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using qp::ByteSet;
using qp::decimal;
using qp::bot::BotClient;
using namespace std::chrono_literals;

namespace {

using Totals = std::map<int64_t, int64_t>; // item -> quantity over every backpack

// The server binary on a free port; its stdout's first line names the port.
class ServerProcess {
public:
    // Forks and execs the server binary, with the child's stdout redirected into a pipe so the
    // parent can read the line that names the port.
    explicit ServerProcess(const std::string& dataDirectory) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(QP_SERVER_BINARY, QP_SERVER_BINARY, "--port", "0", "--http-port", "0", "--data",
                  dataDirectory.c_str(), "--log-level", "warn", static_cast<char*>(nullptr));
            // Reached only if execl fails; _exit ends the child without running the parent's
            // destructors or atexit handlers.
            _exit(127);
        }
        // The parent closes its write end so that fgets sees end of file if the child exits before
        // printing.
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[256] = {};
        if (lines && std::fgets(line, sizeof line, lines)) {
            const std::string text(line);
            const auto colon = text.rfind(':');
            // The port is the number after the last colon; if the line is missing or differs,
            // m_port stays 0, which the test asserts against.
            if (text.starts_with("listening on ") && colon != std::string::npos) {
                m_port = static_cast<uint16_t>(std::stoi(text.substr(colon + 1)));
            }
        }
        m_output = lines; // kept open: the server may write more
    }
    ~ServerProcess() {
        // end() is a no-op once m_pid is -1, so a process already killed is neither signalled nor
        // waited on again.
        end(SIGTERM);
        if (m_output) {
            std::fclose(m_output);
        }
    }
    uint16_t port() const { return m_port; }
    void end(int signal) {
        if (m_pid > 0) {
            kill(m_pid, signal);
            // Reaping the child ensures it has exited before a second server opens the same data
            // directory.
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
    FILE* m_output = nullptr;
};

Totals totals(const std::string& dataDirectory) {
    std::string error;
    auto stores = qp::server::Stores::open(dataDirectory, error);
    EXPECT_TRUE(stores) << error;
    Totals held;
    if (stores) {
        // Sums the quantities of each item over every stack of every player.
        auto s = stores->db->prepare("SELECT item_id, SUM(quantity) FROM backpack_stacks GROUP BY item_id");
        while (s.step() == qp::server::Statement::Step::Row) {
            held[s.int64(0)] = s.int64(1);
        }
    }
    return held;
}

int64_t give(const std::string& dataDirectory, int64_t player, int64_t item, int64_t quantity) {
    std::string error;
    auto stores = qp::server::Stores::open(dataDirectory, error);
    EXPECT_TRUE(stores) << error;
    // Inserts the stack through a separate connection, bypassing the server; MAX(stack_id) read
    // afterwards is taken as the new stack's id.
    auto insert = stores->db->prepare("INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, ?3)");
    EXPECT_TRUE(insert.bind(1, player).bind(2, item).bind(3, quantity).run());
    auto last = stores->db->prepare("SELECT MAX(stack_id) FROM backpack_stacks");
    EXPECT_EQ(last.step(), qp::server::Statement::Step::Row);
    return last.int64(0);
}

std::unique_ptr<BotClient> player(uint16_t port, const std::string& name) {
    // Each of this bot's waits is bounded by 10 seconds.
    auto bot = std::make_unique<BotClient>(10s);
    std::string error;
    EXPECT_TRUE(bot->connect("127.0.0.1", port, error)) << error;
    EXPECT_FALSE(bot->openSession().empty());
    EXPECT_EQ(bot->registerAccount(name, "secret", name + "@qp.test"), 4);
    EXPECT_GT(bot->logIn(name, "secret").value_or(0), 0);
    EXPECT_EQ(qp::bot::characterSteps::create(*bot, qp::bot::characterSteps::NewCharacter("角色" + name)), 2);
    EXPECT_TRUE(bot->request("09", bot->playerIdText()));
    return bot;
}

ByteSet row(int64_t stack, const char* name, int64_t type, int64_t item) {
    // Fields are joined by YUAN_SEPARATOR and the row ends with STAR_SEPARATOR; the name is
    // encoded to GBK, and "1" is fixed as the quantity field.
    const ByteSet yuan(qp::separators::YUAN_SEPARATOR);
    return decimal(stack) + yuan + qp::gbk(name) + yuan + "1" + yuan + decimal(type) + yuan + decimal(item) + yuan +
           ByteSet(qp::separators::STAR_SEPARATOR);
}

// One trade of one 灵草 against one 铁矿; whether both heard it completed.
bool tradeOnce(BotClient& a, BotClient& b, int64_t herbs, int64_t ore) {
    const ByteSet ida = a.playerIdText(), idb = b.playerIdText();
    // Any step that fails to send, or any push not heard within 10 seconds, ends the trade with
    // false, which also ends the trade loop.
    if (!a.sendMessage("03", ida + "|" + idb + "|") || a.awaitPush("03", 10s) != ByteSet("1") ||
        !b.awaitPush("04", 10s) || !b.sendMessage("05", ida + "|" + idb + "|1|") || !a.awaitPush("06", 10s) ||
        !b.awaitPush("06", 10s)) {
        return false;
    }
    a.sendMessage("08", decimal(herbs) + "|1|" + ida + "|" + idb + "|");
    b.sendMessage("08", decimal(ore) + "|1|" + idb + "|" + ida + "|");
    // Both offers are in before either confirms (a later change would clear the confirmations).
    const auto heard = [&](const char* code) {
        for (BotClient* bot : {&a, &b}) {
            // Each bot must hear the code twice, once for each side's message.
            if (!bot->awaitPush(code, 10s) || !bot->awaitPush(code, 10s)) {
                return false;
            }
        }
        return true;
    };
    if (!heard("08")) {
        return false;
    }
    a.sendMessage("10", ida + "|" + idb + "|");
    b.sendMessage("10", idb + "|" + ida + "|");
    if (!heard("10")) {
        return false;
    }
    // The item ids 301 and 201 match the stacks given before the loop, so each trade moves one
    // unit of those stacks.
    const ByteSet given = row(herbs, "灵草", 3, 301), taken = row(ore, "铁矿", 2, 201);
    a.sendMessage("11", ida + "|&|" + idb + "|&|" + given + "|&|" + taken + "|&|");
    b.sendMessage("11", idb + "|&|" + ida + "|&|" + taken + "|&|" + given + "|&|");
    // A trade counts as completed only when both bots hear "07" with "-2".
    return a.awaitPush("07", 10s) == ByteSet("-2") && b.awaitPush("07", 10s) == ByteSet("-2");
}

TEST(TradeDurability, AKillDuringTradesLeavesEveryItemWithExactlyOneOwner) {
    // The directory is named after the process id so that separate runs do not share it; anything
    // left from an earlier run is removed first.
    const auto dir = std::filesystem::temp_directory_path() / ("qp-trade-kill-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string data = dir.string();
    ServerProcess first(data);
    ASSERT_NE(first.port(), 0);
    auto alice = player(first.port(), "alice");
    auto bob = player(first.port(), "bob");
    const int64_t herbs = give(data, alice->playerId(), 301, 1000);
    const int64_t ore = give(data, bob->playerId(), 201, 1000);
    // Taken after both grants of 1000 and before any trade; the restarted server must show exactly
    // these totals.
    const Totals before = totals(data);

    std::atomic<int> completed{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> stopped{false};
    // Trades run until stop is set or a trade fails, as happens after the kill; stopped lets the
    // main thread stop waiting early if trading fails on its own.
    std::thread loop([&] {
        while (!stop && tradeOnce(*alice, *bob, herbs, ore)) {
            ++completed;
        }
        stopped = true;
    });
    std::random_device random;
    // Three to eight completed trades, chosen at random, before the kill.
    const int rounds = 3 + static_cast<int>(random() % 6);
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (completed < rounds && !stopped && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    // Somewhere inside the next trade.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
    first.end(SIGKILL);
    // stop is set after the kill, so the trade then in flight fails on its waits against the dead
    // server, and join returns.
    stop = true;
    loop.join();
    EXPECT_GE(completed.load(), rounds);

    ServerProcess second(data);
    ASSERT_NE(second.port(), 0);
    // Equal totals after a restart mean no unit was created or lost by a trade cut off mid-way.
    EXPECT_EQ(totals(data), before);
    const auto after = [&] {
        std::string error;
        auto stores = qp::server::Stores::open(data, error);
        auto s =
            stores->db->prepare("SELECT SUM(quantity) FROM backpack_stacks WHERE player_id = ?1 AND item_id = 201");
        s.bind(1, alice->playerId());
        return s.step() == qp::server::Statement::Step::Row ? s.int64(0) : 0;
    }();
    // Alice started with no ore from the granted stacks and gains one per completed trade, so her
    // ore must be at least the completed count.
    EXPECT_GE(after, completed.load()); // the completed trades were kept
    second.end(SIGTERM);
    // The server is ended before the directory is removed, so no process still holds the database
    // files.
    std::filesystem::remove_all(dir);
}

} // namespace
