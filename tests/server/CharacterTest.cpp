// Character creation, the attribute and personal-information replies, the body image and
// growth with time, against a real server.
#include "TestServer.h"

#include "bot/CharacterSteps.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/store/Database.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <gtest/gtest.h>

#include <chrono>

using qp::ByteSet;
using qp::gbk;
using qp::test::TestServer;
using namespace qp::server;
using Points = std::array<int64_t, 7>;

namespace {

// The pool of the built-in world is 10.
constexpr Points VALID_POINTS = {2, 2, 2, 1, 1, 1, 1};

// Builds the twelve-field body of request "06" in the order id, name, sex, race, the seven point
// allocations, then the avatar link. The defaults spend the 10-point pool exactly as VALID_POINTS
// does, so a test changes one member to provoke one refusal.
struct Creation {
    ByteSet id;
    ByteSet name;
    ByteSet sex = gbk("男性");
    ByteSet race = gbk("人族");
    std::vector<ByteSet> points = {"2", "2", "2", "1", "1", "1", "1"};
    ByteSet avatar;

    // The server reads the fields by position, so changing this order shifts every field after the
    // change. With an empty avatar the built text ends in a separator.
    ByteSet data() const {
        qp::FieldList fields(qp::separators::FIELD_SEPARATOR);
        fields.add(id);
        fields.add(name);
        fields.add(sex);
        fields.add(race);
        for (const auto& p : points) {
            fields.add(p);
        }
        fields.add(avatar);
        return fields.build();
    }
};

// A missing reply parses as empty text instead of throwing on value(). A lost connection then
// gives a short vector that fails the size or equality checks.
std::vector<ByteSet> fieldsOf(const std::optional<ByteSet>& reply) {
    qp::FieldList fields(qp::separators::FIELD_SEPARATOR);
    fields.parse(reply.value_or(""));
    return fields.fields();
}

// Whole Unix seconds from the system clock. Offsets such as t - 5000 in the growth test mean "5000
// s ago" to the server, which reads the same stored columns.
int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Sets stored columns of a character as the operator could, to move its growth in time.
void setColumns(TestServer& server, int64_t playerId, const std::string& assignments) {
    // Operator stores reach the database directly, beside the protocol. Only the player id is
    // bound as a parameter; assignments is spliced into the statement text as it stands, so it
    // must be a valid SET list.
    auto stores = server.operatorStores();
    const std::string sql = "UPDATE characters SET " + assignments + " WHERE player_id = ?1";
    Statement update = stores->db->prepare(sql.c_str());
    update.bind(1, playerId);
    // This ASSERT returns only from this void helper, not from the calling test.
    ASSERT_TRUE(update.run());
}

// Each refused creation differs from an accepted one in a single field. Afterwards neither account
// may hold a character, which shows that refusals store nothing.
TEST(Character, CreationChecksEveryFieldAndStoresOnlyValidCharacters) {
    TestServer server;
    auto bot = server.loggedIn("alice");
    auto other = server.loggedIn("bob");
    const ByteSet id = bot->playerIdText();
    // Request "05" reports the point pool: 10 in the built-in world. Request "04" reports whether
    // the account has a character, "0" before creation and "1" after.
    EXPECT_EQ(bot->request("05", "1"), ByteSet("10"));
    EXPECT_EQ(bot->request("04", id), ByteSet("0"));

    // Starts from a valid creation for alice, with her id and a name nobody holds, then applies
    // one change.
    const auto with = [&](auto change) {
        Creation c;
        c.id = id;
        c.name = gbk("云游子");
        change(c);
        return c;
    };
    // The negative case keeps the sum at 10 (-1 + 3 + 3 + 2 + 1 + 1 + 1), so only the sign is
    // wrong. The nine and eleven cases change only the first allocation, to 1 or 3.
    const struct {
        const char* what;
        Creation creation;
    } refused[] = {
        {"nine points", with([](Creation& c) { c.points[0] = "1"; })},
        {"eleven points", with([](Creation& c) { c.points[0] = "3"; })},
        {"a negative allocation", with([](Creation& c) { c.points = {"-1", "3", "3", "2", "1", "1", "1"}; })},
        {"not a number", with([](Creation& c) { c.points[0] = "2a"; })},
        {"a huge number", with([](Creation& c) { c.points[0] = "99999999999999999999"; })},
        {"unknown race", with([](Creation& c) { c.race = gbk("仙族"); })},
        {"unknown sex", with([](Creation& c) { c.sex = gbk("其他"); })},
        {"blank in the name", with([](Creation& c) { c.name = gbk("云 游"); })},
        {"separator in the name", with([](Creation& c) { c.name = gbk("云|游"); })},
        {"colour tag in the name", with([](Creation& c) { c.name = gbk("/#红色/云游"); })},
        {"empty name", with([](Creation& c) { c.name.clear(); })},
        {"seventeen characters", with([](Creation& c) { c.name = gbk("一二三四五六七八九十一二三四五六七"); })},
        {"not GBK", with([](Creation& c) { c.name = "\xFF\xFE\x80"; })},
        {"avatar of another scheme", with([](Creation& c) { c.avatar = "ftp://example.org/a.png"; })},
        {"avatar of 513 bytes", with([](Creation& c) { c.avatar = "http://example.org/" + ByteSet(494, 'a'); })},
        {"another player's id", with([&](Creation& c) { c.id = other->playerIdText(); })},
        {"no id", with([](Creation& c) { c.id.clear(); })},
    };
    // Every kind of refusal gets the same answer, "-1", whichever field is wrong.
    for (const auto& r : refused) {
        EXPECT_EQ(bot->request("06", r.creation.data()), ByteSet("-1")) << r.what;
    }
    // Eleven fields instead of twelve, and nothing at all.
    const ByteSet full = with([](Creation&) {}).data();
    // Cutting the last three bytes removes the trailing separator, the same "|&|" that request 61
    // bodies use. That leaves eleven fields.
    EXPECT_EQ(bot->request("06", full.substr(0, full.size() - 3)), ByteSet("-1"));
    EXPECT_EQ(bot->request("06", ""), ByteSet("-1"));
    EXPECT_EQ(bot->request("04", id), ByteSet("0")) << "a refused creation stored something";
    // Bob is checked too, because one refused case carried his id from alice's session.
    EXPECT_EQ(other->request("04", other->playerIdText()), ByteSet("0"));

    // Sixteen characters with a full-width blank, and a link of exactly 512 bytes, are allowed.
    const ByteSet avatar = "https://example.org/" + ByteSet(492, 'a');
    // The name has thirteen CJK characters, a full-width blank and "Li", so it is 16 characters.
    // An ASCII blank is refused but the full-width blank is not. The link is 20 + 492 = 512 bytes,
    // while the refused one was 19 + 494 = 513.
    const ByteSet name = gbk("一二三四五六七八九十一二三　Li");
    const Creation valid = with([&](Creation& c) {
        c.name = name;
        c.race = gbk("妖族");
        c.sex = gbk("女性");
        c.avatar = avatar;
    });
    // "2" means created. The same request again is refused because one account holds at most one
    // character.
    EXPECT_EQ(bot->request("06", valid.data()), ByteSet("2"));
    EXPECT_EQ(bot->request("04", id), ByteSet("1"));
    EXPECT_EQ(bot->request("06", valid.data()), ByteSet("-1")) << "a second character for one account";

    // The name is taken, also with other upper and lower case letters.
    Creation same = valid;
    // Bob sends the creation with his own id, so only the name can block it. "3" means the name is
    // taken, and "LI" against the stored "Li" gets "3" too.
    same.id = other->playerIdText();
    EXPECT_EQ(other->request("06", same.data()), ByteSet("3"));
    same.name = gbk("一二三四五六七八九十一二三　LI");
    EXPECT_EQ(other->request("06", same.data()), ByteSet("3"));
    EXPECT_EQ(other->request("04", other->playerIdText()), ByteSet("0"));

    // Reads the stored row directly to check what creation wrote, beyond what the replies show.
    auto stores = server.operatorStores();
    const auto stored = stores->characters.find(bot->playerId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, name);
    EXPECT_EQ(stored->sex, gbk("女性"));
    EXPECT_EQ(stored->race, gbk("妖族"));
    EXPECT_EQ(stored->allocated.values, VALID_POINTS);
    EXPECT_EQ(stored->avatarLink, avatar);
    // A new character starts in qingping_town at realm 0 with no cultivation.
    EXPECT_EQ(stored->place, "qingping_town");
    EXPECT_EQ(stored->realm, 0);
    EXPECT_EQ(stored->life, 100 + 100 * (2 + 2)); // 体质: 2 allocated + 2 innate
    EXPECT_EQ(stored->cultivation, 0);
    EXPECT_FALSE(stores->characters.find(other->playerId()));
}

TEST(Character, AttributeAndPersonalInformationFields) {
    TestServer server;
    auto bot = server.loggedIn("alice");
    auto other = server.loggedIn("bob");
    const ByteSet id = bot->playerIdText();
    // No character yet.
    EXPECT_EQ(bot->request("07", id), ByteSet("0"));
    EXPECT_EQ(bot->request("60", id), ByteSet("-1"));
    EXPECT_EQ(bot->request("61", id + "|&|http://example.org/b.png|&|"), ByteSet("-2"));

    // 古族 adds one innate point to each attribute, as the expected "60" reply below shows.
    qp::bot::characterSteps::NewCharacter ancient("云游子");
    ancient.race = "古族";
    ancient.points = VALID_POINTS;
    ASSERT_EQ(qp::bot::characterSteps::create(*bot, ancient), 2);
    // Image links in replies point at the server's own picture port. Without an avatar of its own,
    // the character gets the default male images.
    const std::string pictures = "http://127.0.0.1:" + std::to_string(server.server().picturePort());

    const auto attributes = fieldsOf(bot->request("07", id));
    // Both life figures are 400. Index 3 is the current life and index 5 the cultivation, as the
    // growth test reads them. 1000 is the cap of 炼气期.
    const std::vector<ByteSet> expected07 = {gbk("云游子"), pictures + "/avatars/male.png", "400", "400", "1000", "0",
                                             gbk("炼气期")};
    EXPECT_EQ(attributes, expected07); // 体质 2 + 1 innate: 100 + 300 life

    const auto info = fieldsOf(bot->request("60", id));
    ASSERT_EQ(info.size(), 24u);
    const std::vector<ByteSet> expected60 = {
        gbk("云游子"), gbk("炼气期"), gbk("散修"), gbk("无"), gbk("无"), gbk("无"), "0", "120", "16", gbk("古族"),
        gbk("男性"), gbk("无"), gbk("无"), gbk("无"), gbk("无"),
        // 体质 悟性 心境 神识 身法 灵魂 气运: allocated + 1 innate each, in the order of the reply
        "3", "3", "3", "2", "2", "2", "2", "0", pictures + "/bodies/male.png"};
    EXPECT_EQ(info, expected60);

    // Another player's id or no id: the refusal value, for every code.
    const ByteSet otherId = other->playerIdText();
    // The refusal value differs by code: "07" gives "1" for another player's id and "0" for an
    // empty one, while "60" gives "-1" for both.
    EXPECT_EQ(bot->request("07", otherId), ByteSet("1"));
    EXPECT_EQ(bot->request("07", ""), ByteSet("0"));
    EXPECT_EQ(bot->request("60", otherId), ByteSet("-1"));
    EXPECT_EQ(bot->request("60", ""), ByteSet("-1"));

    // The body image: refusals change nothing, a valid link is stored and shown.
    const struct {
        ByteSet data;
        const char* answer;
    } bodies[] = {
        {otherId + "|&|http://example.org/b.png|&|", "-1"},
        {id + "|&|", "-1"},
        {id + "|&|http://example.org/b.png|&|extra|&|", "-1"},
        {id + "|&|ftp://example.org/b.png|&|", "-3"},
        {id + "|&|0|&|", "-3"},
        {id + "|&|http://example.org/" + ByteSet(494, 'b') + "|&|", "-3"},
        {id + "|&|http://example.org/a b.png|&|", "-3"},
        {id + "|&|http://example.org/\xFF\xFF.png|&|", "-3"},
    };
    for (const auto& b : bodies) {
        EXPECT_EQ(bot->request("61", b.data), ByteSet(b.answer)) << b.data;
    }
    // After all the refusals the default body image is still the one shown.
    EXPECT_EQ(fieldsOf(bot->request("60", id)).back(), pictures + "/bodies/male.png");
    EXPECT_EQ(bot->request("61", id + "|&|https://example.org/body.png|&|"), ByteSet("1"));
    EXPECT_EQ(fieldsOf(bot->request("60", id)).back(), ByteSet("https://example.org/body.png"));
}

TEST(Character, CultivationGrowsWhileOnlineUpToTheCapAndLifeComesBack) {
    TestServer server;
    auto bot = server.loggedIn("alice");
    const ByteSet id = bot->playerIdText();
    // 人族 with 2 allocated 心境: 3 in all, so 130 % of 10 points a minute.
    qp::bot::characterSteps::NewCharacter human("alice");
    human.points = VALID_POINTS;
    ASSERT_EQ(qp::bot::characterSteps::create(*bot, human), 2);

    // Counted from 5000 s ago, last heard from 4000 s ago: online until 660 s after that, so
    // 1660 s count, whatever the time is now: 1660 / 60 * 10 * 1.3 = 359.7.
    const int64_t t = now();
    setColumns(server, bot->playerId(),
               "cultivation_at = " + std::to_string(t - 5000) + ", seen_at = " + std::to_string(t - 4000) +
                   ", life = 50, life_at = " + std::to_string(t - 60));
    auto fields = fieldsOf(bot->request("07", id));
    ASSERT_EQ(fields.size(), 7u);
    // 359.7 is cut down to a whole 359.
    EXPECT_EQ(fields[5], ByteSet("359"));
    EXPECT_EQ(fields[3], ByteSet("60")); // 10 a minute, from 50 towards 300
    // The window ends 660 s after seen_at, which is long past, so a second read must not add the
    // same seconds again.
    EXPECT_EQ(fieldsOf(bot->request("07", id))[5], ByteSet("359")) << "reading twice counts twice";

    // The realm's cap stops the growth.
    setColumns(server, bot->playerId(),
               "cultivation = 990, cultivation_at = " + std::to_string(t - 5000) +
                   ", seen_at = " + std::to_string(t - 4000));
    EXPECT_EQ(fieldsOf(bot->request("07", id))[5], ByteSet("1000"));
}

} // namespace
