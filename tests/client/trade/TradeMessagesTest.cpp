/*
 * Checks the trade parsers and builders against literal server replies in GBK, where each case
 * pairs a raw reply with the exact fields expected or with a rejection. The replies use '|&|'
 * between top-level fields, '|￥|' between the parts of one stack and '|*|' between stack entries.
 * The cases mostly probe field counts, empty parts and a single trailing separator. Every check
 * calls a free function of qp::trade, so the tests share no state and can run in any order.
 */
#include "trade/TradeMessages.h"
#include "platform/Gbk.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using qp::BackpackStack;
using qp::ByteSet;
using qp::toGbk;
namespace trade = qp::trade;

// The source literals are UTF-8, so every Chinese text goes through this conversion before it
// reaches a parser or is compared with built bytes.
ByteSet gbk(const char* text) {
    return toGbk(QString::fromUtf8(text));
}

TEST(TradeMessagesTest, ContentsReply) {
    // read says whether parseContents returns a value at all. The other fields are checked only
    // when it does, so rejected cases leave them at their defaults.
    struct Case {
        const char* reply;
        bool read;
        bool refused = false;
        QString self = {}, peer = {};
        bool replaces = false;
        std::vector<trade::StackChoice> stacks = {};
    };
    const QString jia = QStringLiteral("甲");
    const QString yi = QStringLiteral("乙");
    // A lone '-1', with or without a trailing separator, is a refusal with empty captions. '-2',
    // fewer than three fields and a fourth field are all rejected. The third field lists entries
    // split by '|*|', each being a stack id and a name joined by '|￥|'; a bare id such as '12' is
    // still read and replaces the list with nothing.
    const Case cases[] = {
        {"甲|&|乙|&|12|￥|灵草|*|13|￥|铁矿",
         true,
         false,
         jia,
         yi,
         true,
         {{12, QStringLiteral("灵草")}, {13, QStringLiteral("铁矿")}}},
        // An entry without a name part is skipped, but the list is still replaced.
        {"甲|&|乙|&|12|*|13|￥|铁矿|￥|x|*|", true, false, jia, yi, true, {{13, QStringLiteral("铁矿")}}},
        {"甲|&|乙|&|12", true, false, jia, yi, true, {}},
        // An empty stack list sets the captions and keeps the choices.
        {"甲|&|乙|&||&|", true, false, jia, yi, false, {}},
        {"-1", true, true, {}, {}, false, {}},
        {"-1|&|", true, true, {}, {}, false, {}},
        {"-2", false},
        {"甲|&|乙", false},
        {"甲|&|乙|&|", false}, // a trailing separator gives no empty third field
        {"甲|&|乙|&|12|￥|灵草|&|x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto contents = trade::parseContents(gbk(c.reply));
        // ASSERT leaves the test on a mismatch, because the checks below would otherwise
        // dereference an empty optional.
        ASSERT_EQ(contents.has_value(), c.read) << c.reply;
        if (!contents) {
            continue;
        }
        EXPECT_EQ(contents->refused, c.refused) << c.reply;
        EXPECT_EQ(contents->selfCaption, c.self) << c.reply;
        EXPECT_EQ(contents->peerCaption, c.peer) << c.reply;
        EXPECT_EQ(contents->replacesStacks, c.replaces) << c.reply;
        EXPECT_EQ(contents->stacks, c.stacks) << c.reply;
    }
}

TEST(TradeMessagesTest, QuantityReply) {
    // The replies are ASCII, so they are passed without conversion. Exactly two fields, plus at
    // most one trailing '|', give a value: a non-numeric second field reads as 0 and a negative
    // one is kept. '-1', a single field and three fields give nullopt.
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"12|0", 0},        {"12|5", 5},          {"12|5|", 5},         {"12|x", 0},
        {"12|-3", -3},      {"-1", std::nullopt}, {"12", std::nullopt}, {"12|5|7", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [reply, quantity] : cases) {
        EXPECT_EQ(trade::parseQuantity(reply), quantity) << reply;
    }
}

TEST(TradeMessagesTest, OfferAndWithdrawalPushes) {
    // The parts are stack id, name, quantity, a category text and item id; parseOffer receives the
    // category as a numeric code.
    const BackpackStack herb{QStringLiteral("12"), QStringLiteral("灵草"), QStringLiteral("3"), QStringLiteral("药材"),
                             QStringLiteral("88")};
    struct OfferCase {
        const char* push;
        std::optional<BackpackStack> stack;
        ByteSet owner = {};
    };
    // An offer needs five '|￥|' parts, optionally followed by one empty part, then '|&|' and a
    // non-empty owner. A trailing '|&|' is accepted, but a third top-level field rejects it. The
    // code 99 is not known and falls back to the same category text that summary encodes as 0.
    const OfferCase offers[] = {
        {"12|￥|灵草|￥|3|￥|3|￥|88|&|4711", herb, "4711"},
        {"12|￥|灵草|￥|3|￥|3|￥|88|￥||&|4711|&|", herb, "4711"},
        {"12|￥|灵草|￥|3|￥|99|￥|88|&|5",
         BackpackStack{herb.stackId, herb.name, herb.quantity, QStringLiteral("其他"), herb.itemId}, "5"},
        {"12|￥|灵草|￥|3|￥|3|￥|88|&|", std::nullopt},          // no owner after the separator
        {"12|￥|灵草|￥|3|￥|3|&|4711", std::nullopt},            // four fields
        {"12|￥|灵草|￥|3|￥|3|￥|88|￥|x|&|4711", std::nullopt}, // six fields
        {"|&|4711", std::nullopt},                                // empty entry
        {"12|￥|灵草|￥|3|￥|3|￥|88", std::nullopt},             // no owner
        {"12|￥|灵草|￥|3|￥|3|￥|88|&|4711|&|x", std::nullopt},
    };
    for (const OfferCase& c : offers) {
        const auto offer = trade::parseOffer(gbk(c.push));
        ASSERT_EQ(offer.has_value(), c.stack.has_value()) << c.push;
        if (offer) {
            EXPECT_EQ(offer->stack, *c.stack) << c.push;
            EXPECT_EQ(offer->owner, c.owner) << c.push;
        }
    }

    // A withdrawal is the ASCII form 'stackId|owner' with an optional trailing '|'. An empty id or
    // a third field rejects it.
    const std::pair<const char*, std::optional<std::pair<QString, ByteSet>>> withdrawals[] = {
        {"12|4711", std::pair{QStringLiteral("12"), ByteSet("4711")}},
        {"12|4711|", std::pair{QStringLiteral("12"), ByteSet("4711")}},
        {"|4711", std::nullopt},
        {"12", std::nullopt},
        {"12|4711|9", std::nullopt},
    };
    for (const auto& [push, expected] : withdrawals) {
        const auto withdrawal = trade::parseWithdrawal(push);
        ASSERT_EQ(withdrawal.has_value(), expected.has_value()) << push;
        if (withdrawal) {
            EXPECT_EQ(withdrawal->stackId, expected->first) << push;
            EXPECT_EQ(withdrawal->owner, expected->second) << push;
        }
    }
}

TEST(TradeMessagesTest, InvitationKeysAndAnswerTips) {
    // The inviter's name is kept as GBK bytes, and invitationQuestion builds its GBK question from
    // those bytes, so both expectations are converted as well.
    const auto invitation = trade::parseInvitation(gbk("张三|&|77"));
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->inviterName, gbk("张三"));
    EXPECT_EQ(invitation->inviterData, "77");
    EXPECT_EQ(trade::invitationQuestion(invitation->inviterName),
              gbk("附近道友【张三】想要请求与您面对面交易！\r\n\r\n您同意吗？"));
    for (const char* broken : {"张三", "张三|&|77|&|x", ""}) {
        EXPECT_FALSE(trade::parseInvitation(gbk(broken))) << broken;
    }

    // Both parts must be non-empty: '4711||' is rejected even though it has the two-part shape
    // plus a trailing separator.
    const std::pair<const char*, bool> keys[] = {
        {"4711|99", true}, {"4711|99|", true}, {"|99", false},       {"4711|", false},
        {"4711||", false}, {"4711", false},    {"4711|99|5", false},
    };
    for (const auto& [push, opens] : keys) {
        EXPECT_EQ(trade::parseKeys(push).has_value(), opens) << push;
    }
    // The parts are kept in the order they arrive, so '99|4711' gives a = "99" and b = "4711".
    EXPECT_EQ(trade::parseKeys("99|4711")->a, "99");
    EXPECT_EQ(trade::parseKeys("99|4711")->b, "4711");

    // An empty reply and the negative codes map to failure texts, '1' maps to a completion text,
    // and other codes such as 0 or 2 map to an empty QString.
    const std::pair<const char*, QString> tips[] = {
        {"", QStringLiteral("请求失败！")},
        {"-1", QStringLiteral("请求失败！")},
        {"-2", QStringLiteral("对方已经离开！")},
        {"-3", QStringLiteral("对方正在忙碌中，暂不可交易！")},
        {"1", QStringLiteral("请求已完成！")},
        {"0", QString()},
        {"2", QString()},
    };
    for (const auto& [push, tip] : tips) {
        EXPECT_EQ(trade::invitationAnswerTip(push), tip) << push;
    }
}

TEST(TradeMessagesTest, SummaryBytes) {
    const BackpackStack herb{QStringLiteral("12"), QStringLiteral("灵草"), QStringLiteral("3"), QStringLiteral("药材"),
                             QStringLiteral("88")};
    // The two ids, the first list and the second list are joined by '|&|', and the result ends
    // with one more '|&|'. Each stack becomes its five fields and an empty part, followed by
    // '|*|', with the category written as its code: herb's category becomes 3. The second list is
    // empty here, so its field is empty.
    EXPECT_EQ(trade::summary("4711", "99", {herb}, {}), gbk("4711|&|99|&|12|￥|灵草|￥|3|￥|3|￥|88|￥||*||&||&|"));

    const BackpackStack ore{QStringLiteral("31"), QStringLiteral("铁矿"), QStringLiteral("5"), QStringLiteral("矿物"),
                            QStringLiteral("201")};
    const BackpackStack odd{QStringLiteral("32"), QStringLiteral("怪石"), QStringLiteral("1"), QStringLiteral("其他"),
                            QStringLiteral("7")};
    // ore's category encodes as 2 and odd's as 0, which are the codes parseOffer turns back into
    // category texts.
    EXPECT_EQ(trade::summary("4711", "99", {}, {ore, odd}),
              gbk("4711|&|99|&||&|31|￥|铁矿|￥|5|￥|2|￥|201|￥||*|32|￥|怪石|￥|1|￥|0|￥|7|￥||*||&|"));
}

} // namespace
