/*
 * Checks the text helpers behind the building forms. FoundationRequest joins a draft into one GBK
 * request with "|&|" between fields and judges whether it may be sent. MaterialReply splits server
 * replies and drops malformed entries. ExpansionTypes reads each entry's code from its leading
 * number.
 */
#include "buildings/ExpansionTypes.h"
#include "buildings/FoundationRequest.h"
#include "buildings/MaterialReply.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

namespace {

using qp::FoundationRequest;
using qp::MaterialChoice;
using qp::MaterialReply;

TEST(FoundationRequestTest, CarriesTheTenFieldsInOrder) {
    // The fields are, in order: name, outside link, an empty inside link, materials as id and
    // count pairs, story, restriction entry, and the two ids.
    const qp::FoundationDraft draft{
        QStringLiteral("青云阁"),
        QStringLiteral("http://pictures.example/out.png"),
        QString(),
        {{QStringLiteral("12"), QStringLiteral("3")}, {QStringLiteral("15"), QStringLiteral("2")}},
        QStringLiteral("山门初立\n弟子三千"),
        QStringLiteral("3、仅允许同势力"),
        "3001",
        "4711"};
    EXPECT_EQ(FoundationRequest::materialsField(draft.materials), "12|3|/15|2|/");
    // The story's line break goes out as "\r\n", and the restriction sends only its leading number
    // 3. "无限制" and "4" are fixed fields not taken from the draft.
    EXPECT_EQ(
        FoundationRequest::build(draft),
        qp::gbk("青云阁|&|无限制|&|4|&|http://pictures.example/out.png|&||&|12|3|/15|2|/|&|山门初立\r\n弟子三千|&|"
                "3|&|3001|&|4711|&|"));
    EXPECT_TRUE(FoundationRequest::refusal(draft).isEmpty());
}

TEST(FoundationRequestTest, StoryLengthCountsHalfBytes) {
    // The length is the GBK byte count halved and rounded down. For example, "a道" is 1 + 2 = 3
    // bytes, giving 1, and 2001 single-byte characters give 1000.
    const std::pair<QString, int> cases[] = {
        {QString(), 0},
        {QStringLiteral("a"), 0},
        {QStringLiteral("ab"), 1},
        {QStringLiteral("道"), 1},
        {QStringLiteral("a道"), 1},
        {QStringLiteral("ab道心"), 3},
        {QStringLiteral("问道\n"), 3}, // the line break travels as two bytes
        {QString(2001, QLatin1Char('x')), 1000},
        {QString(2002, QLatin1Char('x')), 1001},
        {QStringLiteral("x") + QString(1000, QChar(0x9053)), 1000},
        {QStringLiteral("xy") + QString(1000, QChar(0x9053)), 1001},
    };
    for (const auto& [story, length] : cases) {
        SCOPED_TRACE(story.left(8).toStdString());
        EXPECT_EQ(FoundationRequest::storyLength(story), length);
    }
}

TEST(FoundationRequestTest, RefusesTextsThatCannotTravel) {
    qp::FoundationDraft draft;
    draft.name = QStringLiteral("青云|&|阁");
    EXPECT_FALSE(FoundationRequest::refusal(draft).isEmpty());
    draft.name = QStringLiteral("青云阁");
    // A character that GBK cannot encode is refused, just like a separator in the name.
    draft.story = QStringLiteral("emoji \U0001F600");
    EXPECT_FALSE(FoundationRequest::refusal(draft).isEmpty());
    // 2002 bytes count as 1001, one over the limit of 1000; 2001 bytes count as 1000 and pass.
    draft.story = QString(2002, QLatin1Char('x'));
    EXPECT_EQ(FoundationRequest::refusal(draft), QStringLiteral("字数超过限制！"));
    draft.story = QString(2001, QLatin1Char('x'));
    EXPECT_TRUE(FoundationRequest::refusal(draft).isEmpty());
}

TEST(MaterialReplyTest, ChoicesKeepOnlyWellFormedEntries) {
    using Choices = std::vector<MaterialChoice>;
    // Entries split on "|*|", and each must be exactly a numeric id, "|￥|", then a name. The bare
    // "7" and the three-part "8|￥|木|￥|多" are dropped.
    EXPECT_EQ(MaterialReply::choices(qp::gbk("12|￥|青石|*|15|￥|玄铁")),
              (Choices{{12, QStringLiteral("青石")}, {15, QStringLiteral("玄铁")}}));
    EXPECT_EQ(MaterialReply::choices(qp::gbk("12|￥|青石|*|7|*|8|￥|木|￥|多|*|9|￥|灵木")),
              (Choices{{12, QStringLiteral("青石")}, {9, QStringLiteral("灵木")}}));
    // "-1" gives an empty list, while an empty reply gives no result at all.
    EXPECT_EQ(MaterialReply::choices("-1"), Choices{});
    EXPECT_FALSE(MaterialReply::choices(""));
}

TEST(MaterialReplyTest, AnswersNeedTheirExactFieldCount) {
    // Each answer needs an exact number of fields: three for a place, and four for an added
    // material, whose quantity must be numeric. A trailing separator after the owned count is
    // accepted.
    EXPECT_TRUE(MaterialReply::place("link|&|30|&|-1"));
    EXPECT_FALSE(MaterialReply::place("link|&|30"));
    EXPECT_FALSE(MaterialReply::place("link|&|30|&|-1|&|x"));
    ASSERT_TRUE(MaterialReply::owned("5|&|9|&|"));
    EXPECT_EQ(MaterialReply::owned("5|&|9|&|")->owned, QStringLiteral("9"));
    EXPECT_FALSE(MaterialReply::owned("5"));
    const auto added = MaterialReply::added(qp::gbk("12|&|青石|&|3|&|5"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, QStringLiteral("青石"));
    EXPECT_EQ(added->quantity, 3);
    EXPECT_FALSE(MaterialReply::added("12|&|x|&|3"));
    // The withdrawn answer needs three fields and yields the third.
    EXPECT_EQ(MaterialReply::withdrawn("1|&|2|&|12"), QStringLiteral("12"));
    EXPECT_FALSE(MaterialReply::withdrawn("1|&|12"));
}

TEST(ExpansionTypesTest, CodesAreTheLeadingNumbers) {
    const QStringList& entries = qp::ExpansionTypes::entries();
    ASSERT_EQ(entries.size(), 20);
    for (int i = 0; i < entries.size(); ++i) {
        // Each entry's code is the number before "、", so the i-th entry carries i + 1. Text
        // without that number gives 0.
        EXPECT_EQ(qp::ExpansionTypes::codeOf(entries[i]), i + 1) << entries[i].toStdString();
    }
    EXPECT_EQ(entries.last(), QStringLiteral("20、阵台"));
    EXPECT_EQ(qp::ExpansionTypes::codeOf(QStringLiteral("阵台")), 0);
}

} // namespace
