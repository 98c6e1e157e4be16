// The map and the people in it against a real server: moving along the world's ways, flight,
// presence pushes, chat audiences, probing and the checks on DF0002 messages from clients.
#include "Players.h"
#include "TestServer.h"

#include "bot/ScriptRunner.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/social/ChatLimiter.h"
#include "server/store/Database.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using qp::ByteSet;
using qp::ByteView;
using qp::gbk;
using qp::bot::BotClient;
using qp::test::enter;
using qp::test::nextPush;
using qp::test::Player;
using qp::test::presencePush;
using qp::test::TestServer;
using namespace std::chrono_literals;

namespace {

std::vector<ByteSet> split(ByteView data, ByteView separator) {
    qp::FieldList fields(separator);
    fields.parse(data);
    return fields.fields();
}

ByteSet show(Player& p, const std::string& key) {
    return p.bot->request("10", ByteSet(key) + "|&|" + p.id).value_or("no reply");
}

// The key of the place a "10" reply shows, or the refusal.
ByteSet shownKey(const ByteSet& reply) {
    const auto fields = split(reply, qp::separators::FIELD_SEPARATOR);
    return fields.size() == 7 ? fields[0] : reply;
}

void sendChat(Player& p, const std::string& text, const char* channel, const ByteSet& id = {}) {
    p.bot->sendMessage("02", (id.empty() ? p.id : id) + "|&|" + gbk(text) + "|&|qingping_town|&|" + channel + "|&|");
}

bool mentions(const std::optional<ByteSet>& line, const std::string& text) {
    return line && line->find(gbk(text)) != ByteSet::npos;
}

} // namespace

TEST(World, MovingFollowsTheWaysOfTheWorldFile) {
    TestServer server;
    Player p = enter(server, "walker", "行者");
    EXPECT_EQ(p.bot->request("09", p.id), ByteSet("qingping_town"));
    EXPECT_EQ(p.bot->request("09", "999"), ByteSet("-1"));

    const auto town = split(show(p, "qingping_town"), qp::separators::FIELD_SEPARATOR);
    ASSERT_EQ(town.size(), 7u);
    EXPECT_EQ(town[1], gbk("青萍镇"));
    EXPECT_NE(town[2].find("/places/qingping_town.png"), ByteSet::npos);
    EXPECT_EQ(town[3], gbk("展开//飞行//信息"));
    EXPECT_EQ(town[6], ByteSet("qingping_town"));

    // from, to, where the character is afterwards ("-1": refused, nothing moved)
    const struct {
        const char* to;
        const char* answer;
        const char* at;
    } steps[] = {
        {"green_brook", "-1", "qingping_town"},        // not adjacent
        {"no_such_place", "-1", "qingping_town"},      // unknown
        {"penglai_isle", "-1", "qingping_town"},       // a flight destination, no flight allowed
        {"town_market", "town_market", "town_market"}, // an area
        {"green_brook", "-1", "town_market"},
        {"qingping_town", "qingping_town", "qingping_town"}, // the leave target
        {"town_gate", "town_gate", "town_gate"},
        {"green_brook", "green_brook", "green_brook"},
        {"green_brook", "green_brook", "green_brook"}, // the current place
        {"town_gate", "town_gate", "town_gate"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(shownKey(show(p, step.to)), ByteSet(step.answer)) << step.to;
        EXPECT_EQ(p.bot->request("09", p.id), ByteSet(step.at)) << step.to;
    }
    // Malformed or someone else's id: refused.
    Player other = enter(server, "other", "旁人");
    EXPECT_EQ(p.bot->request("10", "qingping_town|&|" + other.id), ByteSet("-1"));
    EXPECT_EQ(p.bot->request("10", "qingping_town"), ByteSet("-1"));
    EXPECT_EQ(p.bot->request("09", p.id), ByteSet("town_gate"));

    // The areas of the place the character is at, and only of it.
    const auto areas =
        split(p.bot->request("11", "town_gate|&|town_gate").value_or(""), qp::separators::AREA_SEPARATOR);
    ASSERT_EQ(areas.size(), 4u);
    const auto first = split(areas[0], qp::separators::AREA_PART_SEPARATOR);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], ByteSet("green_brook"));
    EXPECT_EQ(first[1].rfind(gbk("【青萍溪】溪水清浅"), 0), 0u) << "the cell names the place";
    EXPECT_NE(first[2].find("/places/green_brook.png"), ByteSet::npos);
    EXPECT_EQ(p.bot->request("11", "qingping_town|&|qingping_town"), ByteSet("-1"));
    EXPECT_EQ(shownKey(show(p, "green_brook")), ByteSet("green_brook"));
    EXPECT_EQ(p.bot->request("11", "green_brook|&|green_brook"), ByteSet("wsj"));

    EXPECT_NE(p.bot->request("59", "qingping_town").value_or("").find(gbk("老槐")), ByteSet::npos);
    EXPECT_EQ(p.bot->request("59", "no_such_place"), ByteSet("-1"));
}

TEST(World, FlightNeedsTheRealmAndRestsAfterwards) {
    TestServer server;
    Player p = enter(server, "flyer", "御风");
    EXPECT_EQ(p.bot->request("57", p.id), ByteSet("-2")); // a new character is below the realm
    EXPECT_EQ(p.bot->request("58", "qingping_town|qingping_town|" + p.id), ByteSet("-1"));
    {
        auto stores = server.operatorStores();
        qp::server::Statement update = stores->db->prepare("UPDATE characters SET realm = 1 WHERE player_id = ?1");
        update.bind(1, qp::toInt64(p.id));
        ASSERT_TRUE(update.run());
    }
    EXPECT_EQ(p.bot->request("57", p.id), ByteSet("1"));
    const auto destinations =
        split(p.bot->request("58", "qingping_town|qingping_town|" + p.id).value_or(""), qp::separators::AREA_SEPARATOR);
    ASSERT_EQ(destinations.size(), 2u); // not the place the character is at
    EXPECT_EQ(split(destinations[0], qp::separators::AREA_PART_SEPARATOR).at(0), ByteSet("penglai_isle"));
    EXPECT_EQ(shownKey(show(p, "penglai_isle")), ByteSet("penglai_isle"));
    // The flight is used up, and the next one waits for rest.
    EXPECT_EQ(shownKey(show(p, "north_snowfield")), ByteSet("-1"));
    EXPECT_EQ(p.bot->request("57", p.id), ByteSet("1"));
    EXPECT_EQ(p.bot->request("58", "penglai_isle|penglai_isle|" + p.id), ByteSet("-2"));
    EXPECT_EQ(shownKey(show(p, "north_snowfield")), ByteSet("-1"));    // not without "58" either
    EXPECT_EQ(shownKey(show(p, "tide_cliff")), ByteSet("tide_cliff")); // walking needs no rest
    EXPECT_EQ(p.bot->request("57", p.id), ByteSet("-1"));              // no flight from a place without "飞行"
}

TEST(World, OthersAtThePlaceSeeArrivalsAndDepartures) {
    qp::server::ServerConfig config;
    config.keepAliveInterval = 1s; // a lost connection leaves after 2 s
    TestServer server(config);
    Player b = enter(server, "bobby", "乙");
    Player a = enter(server, "alice", "甲");
    // Creating a character takes a while: b may have left already, and comes back.
    EXPECT_EQ(b.bot->request("09", b.id), ByteSet("qingping_town"));
    const ByteSet both = a.bot->request("46", a.id + "|qingping_town|").value_or("");
    const auto rows = split(both, qp::separators::YUAN_SEPARATOR);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], b.id + "|&|" + b.name + "|&|" + gbk("人族")); // by id
    EXPECT_EQ(rows[1], a.id + "|&|" + a.name + "|&|" + gbk("人族"));
    EXPECT_EQ(a.bot->request("46", a.id + "|town_market|"), ByteSet("-1")); // not where a is
    EXPECT_EQ(a.bot->request("46", b.id + "|qingping_town|"), ByteSet("-1"));
    a.bot->takeOthers(); // what came while the two entered

    EXPECT_EQ(shownKey(show(b, "town_market")), ByteSet("town_market"));
    EXPECT_EQ(nextPush(a, "01"), presencePush(b, "1"));
    EXPECT_EQ(shownKey(show(b, "qingping_town")), ByteSet("qingping_town"));
    EXPECT_EQ(nextPush(a, "01"), presencePush(b, "2"));
    // Looking at the place again is no new arrival; a is told only of b's departure below.
    EXPECT_EQ(shownKey(show(b, "qingping_town")), ByteSet("qingping_town"));
    b.bot->disconnect();
    EXPECT_EQ(nextPush(a, "01"), presencePush(b, "1"));
    EXPECT_EQ(split(a.bot->request("46", a.id + "|qingping_town|").value_or(""), qp::separators::YUAN_SEPARATOR).size(),
              1u);
}

// While busy, who came and went waits for a write that goes anyway: the next line said at the
// place takes it along at the line's turn; alone it goes after a few turns.
TEST(World, ComingsAndGoingsGoAlongWithTheNextLineWhileBusy) {
    qp::server::ServerConfig config;
    config.busyTurn = 1s; // a line waits up to 1 s, a coming or going about 3 s
    config.networkThreads = 1;
    TestServer server(config);
    Player a = enter(server, "alice", "甲");
    Player b = enter(server, "bobby", "乙");
    EXPECT_EQ(b.bot->request("09", b.id), ByteSet("qingping_town"));
    a.bot->request("08", a.id); // an answer takes along b's coming, which waits for a write
    a.bot->takeOthers();

    auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(shownKey(show(b, "town_market")), ByteSet("town_market"));
    EXPECT_EQ(a.bot->awaitPush("01", 6s), presencePush(b, "1"));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 2s) << "a going alone waits for more than one turn";

    asked = std::chrono::steady_clock::now();
    EXPECT_EQ(shownKey(show(b, "qingping_town")), ByteSet("qingping_town"));
    sendChat(b, "我回来了", "1");
    EXPECT_EQ(a.bot->awaitPush("01", 6s), presencePush(b, "2"));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2500ms) << "the coming went along with the line";
    EXPECT_TRUE(mentions(a.bot->awaitPush("02", 500ms), "我回来了"));
}

TEST(World, ChatReachesItsAudienceAndDropsBadLines) {
    TestServer server;
    Player a = enter(server, "alice", "甲");
    Player b = enter(server, "bobby", "乙");
    Player c = enter(server, "carol", "丙");
    EXPECT_EQ(shownKey(show(c, "town_market")), ByteSet("town_market"));

    // Dropped: empty, too long, a control character, another player's id, an unknown channel.
    sendChat(a, "", "1");
    sendChat(a, std::string(201, 'x'), "1");
    sendChat(a, "line\nbreak", "1");
    sendChat(a, "冒名", "1", b.id);
    sendChat(a, "频道", "7");
    sendChat(a, "/#亮绿/ 黑手//冒充/换行符/附近大喊", "1");
    const auto heard = nextPush(b, "02");
    ASSERT_TRUE(heard);
    EXPECT_TRUE(mentions(heard, "甲")) << "the first line b hears is a's last one";
    EXPECT_TRUE(mentions(heard, "附近大喊"));
    EXPECT_TRUE(mentions(heard, "/#亮绿/ 黑手")) << "typed colours stay after the speaker's name";
    EXPECT_EQ(heard->find("//"), ByteSet::npos) << "typed line breaks stay text";
    EXPECT_EQ(heard->find(gbk("/换行符/")), ByteSet::npos) << "typed line breaks stay text";
    EXPECT_TRUE(mentions(nextPush(a, "02"), "附近大喊")); // the speaker hears it too

    // c, elsewhere, did not hear it: the first line c gets is the one said to the world.
    sendChat(b, std::string(200, 'w'), "");
    EXPECT_TRUE(mentions(nextPush(c, "02"), std::string(200, 'w')));
    EXPECT_TRUE(mentions(nextPush(a, "02"), std::string(200, 'w')));
}

TEST(World, MessagesFromClientsPassTheSessionChecks) {
    TestServer server;
    Player a = enter(server, "alice", "甲");
    Player b = enter(server, "bobby", "乙");
    sendChat(a, "第一句", "1");
    EXPECT_TRUE(mentions(nextPush(b, "02"), "第一句"));
    // The same packet again (a used counter) and a stranger without a session are dropped.
    a.bot->connection().sendBody(a.bot->lastPacket());
    auto stranger = server.connect();
    stranger->setTicket("123456789012");
    stranger->sendMessage("02", a.id + "|&|" + gbk("冒充") + "|&|qingping_town|&|1|&|");
    sendChat(a, "第二句", "1");
    EXPECT_TRUE(mentions(nextPush(b, "02"), "第二句"));
    EXPECT_TRUE(a.bot->connection().isOpen());
    EXPECT_EQ(stranger->request("09", a.id), ByteSet("-1"));
}

TEST(World, ProbingGrantsTheRecordOnlyAsTheSensesOrTheTargetAllow) {
    TestServer server;
    Player strong = enter(server, "strong", "强者", {0, 0, 0, 10, 0, 0, 0});
    Player weak = enter(server, "weakly", "弱者", {10, 0, 0, 0, 0, 0, 0});
    Player far = enter(server, "farther", "远人", {0, 0, 0, 10, 0, 0, 0});
    EXPECT_EQ(shownKey(show(far, "town_market")), ByteSet("town_market"));

    // A record is never readable by id alone.
    EXPECT_EQ(weak.bot->request("62", strong.id), ByteSet("-1"));
    EXPECT_EQ(strong.bot->request("62", weak.id), ByteSet("-1"));

    // Not at the same place, oneself, another sender: nothing happens (the next push is the real one).
    strong.bot->sendMessage("12", strong.id + "|" + far.id + "|");
    strong.bot->sendMessage("12", strong.id + "|" + strong.id + "|");
    strong.bot->sendMessage("12", weak.id + "|" + strong.id + "|");
    strong.bot->sendMessage("12", strong.id + "|" + weak.id + "|");
    EXPECT_EQ(nextPush(strong, "12"), ByteSet("1|&|") + weak.name + "|&|" + weak.id + "|&|1|&|");
    EXPECT_EQ(nextPush(weak, "12"), ByteSet("1|&|") + strong.name + "|&|" + strong.id + "|&|2|&|");
    EXPECT_EQ(split(strong.bot->request("62", weak.id).value_or(""), qp::separators::FIELD_SEPARATOR).size(), 24u);

    // The weaker one asks; only the target's answer opens the record.
    weak.bot->sendMessage("13", weak.id + "|" + strong.id + "|1|"); // no probe of weak waits for it
    weak.bot->sendMessage("12", weak.id + "|" + strong.id + "|");
    EXPECT_EQ(nextPush(weak, "12"), ByteSet("3|&|") + strong.name + "|&|" + strong.id + "|&|1|&|");
    EXPECT_EQ(nextPush(strong, "12"), ByteSet("3|&|") + weak.name + "|&|" + weak.id + "|&|2|&|");
    EXPECT_EQ(weak.bot->request("62", strong.id), ByteSet("-1"));
    strong.bot->sendMessage("13", strong.id + "|" + weak.id + "|1|");
    EXPECT_EQ(nextPush(weak, "13"), strong.id + "|1|");
    const auto record = split(weak.bot->request("62", strong.id).value_or(""), qp::separators::FIELD_SEPARATOR);
    ASSERT_EQ(record.size(), 24u);
    EXPECT_EQ(record[0], strong.name);
    // An answer is taken once.
    strong.bot->sendMessage("13", strong.id + "|" + weak.id + "|2|");
    EXPECT_EQ(far.bot->request("62", strong.id), ByteSet("-1"));
}

TEST(World, TheBotPlaysASecondPlayerFromScriptLines) {
    TestServer server;
    Player a = enter(server, "alice", "甲", {10, 0, 0, 0, 0, 0, 0}); // a weaker sense than b's
    Player b = enter(server, "bobby", "乙");
    a.bot->request("09", a.id);
    std::istringstream script("go town_market\ngo qingping_town\nsay 道友好\nprobes refuse\nwait 8\n");
    std::ostringstream out, err;
    int failures = -1;
    std::thread player([&] { failures = qp::bot::ScriptRunner(*b.bot).run(script, out, err); });

    EXPECT_TRUE(mentions(nextPush(a, "02"), "道友好"));
    a.bot->sendMessage("12", a.id + "|" + b.id + "|");
    EXPECT_EQ(nextPush(a, "13"), b.id + "|2|"); // the bot refused as told
    player.join();
    EXPECT_EQ(failures, 0) << err.str();
    EXPECT_NE(out.str().find("10 town_market|&|"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("13 answered 2"), std::string::npos) << out.str();
}

TEST(World, ChatLimiterLetsABurstThroughAndTellsTheSpeakerOnce) {
    using Limiter = qp::server::ChatLimiter;
    Limiter limiter(3, 1000ms);
    const auto t0 = Limiter::Clock::time_point{} + 1h;
    const Limiter::Verdict expected[] = {Limiter::Verdict::Pass, Limiter::Verdict::Pass, Limiter::Verdict::Pass,
                                         Limiter::Verdict::DropAndTell, Limiter::Verdict::Drop};
    for (const auto verdict : expected) {
        EXPECT_EQ(limiter.take(7, t0), verdict);
    }
    EXPECT_EQ(limiter.take(8, t0), Limiter::Verdict::Pass); // per speaker
    EXPECT_EQ(limiter.take(7, t0 + 1000ms), Limiter::Verdict::Pass);
    EXPECT_EQ(limiter.take(7, t0 + 1000ms), Limiter::Verdict::DropAndTell); // told again after a line passed
}

// A push is addressed to everyone at the place when it is made; people whose connections close
// while it is on its way are skipped, and the server carries on. (A network thread holds such
// pushes by the connections' plain addresses; run under the sanitizers, this path is where a
// connection let go too early would show, when the timing falls that way.)
TEST(World, PushesToPeopleWhoseConnectionsCloseMeanwhileGoNowhere) {
    TestServer server;
    Player mover = enter(server, "mover", "行者");
    std::vector<Player> crowd;
    for (int i = 0; i < 8; ++i) {
        crowd.push_back(enter(server, "crowd" + std::to_string(i), "看客" + std::to_string(i)));
    }
    Player last = enter(server, "stayer", "留者");
    const char* places[] = {"town_market", "qingping_town"};
    for (std::size_t i = 0; i < 2 * crowd.size(); ++i) {
        // The move's pushes are made while a listener's connection closes.
        std::thread closing;
        if (i % 2 == 0) {
            closing = std::thread([&crowd, i] { crowd[i / 2].bot->disconnect(); });
        }
        EXPECT_EQ(shownKey(show(mover, places[i % 2])), ByteSet(places[i % 2]));
        if (closing.joinable()) {
            closing.join();
        }
    }
    // The one who stayed heard the mover come and go all along, in order.
    last.bot->takeOthers();
    EXPECT_EQ(shownKey(show(mover, "town_market")), ByteSet("town_market"));
    EXPECT_EQ(nextPush(last, "01"), presencePush(mover, "1"));
    EXPECT_EQ(shownKey(show(mover, "qingping_town")), ByteSet("qingping_town"));
    EXPECT_EQ(nextPush(last, "01"), presencePush(mover, "2"));
}
