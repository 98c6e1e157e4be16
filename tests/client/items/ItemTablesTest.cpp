/*
 * Unit tests for three helpers that need no fixture. The type table maps codes "1" to "12" to
 * names and back. The request builder makes "13" data from a type and a source. The splitter sums
 * attribute entries by id into a positive and a negative list.
 */
#include "items/ItemDetail.h"
#include "items/ItemDetailRequest.h"
#include "items/ItemTypeTable.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

namespace {

using qp::ItemAttribute;
using qp::ItemDetail;
using qp::ItemDetailRequest;
using qp::ItemTypeTable;
using Source = ItemDetailRequest::Source;

TEST(ItemTypeTableTest, CodesAndNamesBothWays) {
    const char* names[] = {"建材", "矿物", "药材", "固阵", "皮质", "功悟",
                           "阵法", "道悟", "神悟", "血脉", "功法", "大道"};
    // Both directions are checked for every code from 1 to 12.
    for (int code = 1; code <= 12; ++code) {
        const QString name = QString::fromUtf8(names[code - 1]);
        EXPECT_EQ(ItemTypeTable::nameOf(QString::number(code)), name);
        EXPECT_EQ(ItemTypeTable::codeOf(name), QString::number(code));
    }
    // Exact texts only.
    for (const char* code : {"0", "13", "01", " 1", "1 ", "", "-1", "建材"}) {
        EXPECT_EQ(ItemTypeTable::nameOf(QString::fromUtf8(code)), QStringLiteral("其他")) << code;
    }
    for (const char* name : {"其他", "", "建材 ", "1", "功 法"}) {
        EXPECT_EQ(ItemTypeTable::codeOf(QString::fromUtf8(name)), QStringLiteral("0")) << name;
    }
}

TEST(ItemDetailRequestTest, DataBySourceAndType) {
    struct Case {
        const char* type;
        Source source;
        std::optional<qp::ByteSet> data;
    };
    // Ordinary types give "code|item id", with the type's code (0 for unknown). 功法 gives token,
    // item id and a number that depends on the source: 2 for the backpack, 11 for the resource
    // list. 大道 gives no data.
    const Case cases[] = {
        {"药材", Source::Backpack, qp::ByteSet("3|88")},
        {"血脉", Source::ResourceList, qp::ByteSet("10|88")},
        {"其他", Source::Backpack, qp::ByteSet("0|88")},
        {"不认识", Source::Backpack, qp::ByteSet("0|88")},
        {"功法", Source::Backpack, qp::ByteSet("4711|88|2|")},
        {"功法", Source::ResourceList, qp::ByteSet("4711|88|11|")},
        {"大道", Source::Backpack, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ItemDetailRequest::forEntry("4711", "88", QString::fromUtf8(c.type), c.source), c.data) << c.type;
    }
    // Owned entries always give token, id and a source number (1 or 3), each followed by "|".
    EXPECT_EQ(ItemDetailRequest::forOwned("4711", "5", Source::Technique), "4711|5|1|");
    EXPECT_EQ(ItemDetailRequest::forOwned("4711", "7", Source::GreatDao), "4711|7|3|");
}

TEST(ItemDetailTest, AttributeSplit) {
    struct Case {
        const char* text;
        std::vector<ItemAttribute> positive;
        std::vector<ItemAttribute> negative;
    };
    const auto attribute = [](const char* id, const char* name, int64_t value) {
        return ItemAttribute{QString::fromUtf8(id), QString::fromUtf8(name), value};
    };
    // In the first case the two 攻击 entries sum to 8 and the lone 防御 −2 goes to the negative list.
    const Case cases[] = {
        {"1|）|攻击|）|5|*|1|）|攻击|）|3|*|2|）|防御|）|-2",
         {attribute("1", "攻击", 8)},
         {attribute("2", "防御", -2)}},
        // Zero and short entries are ignored; fields after the third too.
        {"3|）|速度|）|0|*|3|）|速度|*|4|）|灵力|）|7|）|x", {attribute("4", "灵力", 7)}, {}},
        // One id with both signs shows once in each list; a non-number reads as 0.
        {"5|）|悟性|）|4|*|5|）|悟性|）|-1|*|6|）|心境|）|abc",
         {attribute("5", "悟性", 4)},
         {attribute("5", "悟性", -1)}},
        // Large values add up without wrapping.
        {"7|）|寿元|）|2147483647|*|7|）|寿元|）|2147483647", {attribute("7", "寿元", 4294967294LL)}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<ItemAttribute> positive;
        std::vector<ItemAttribute> negative;
        ItemDetail::splitAttributes(qp::gbk(c.text), positive, negative);
        EXPECT_EQ(positive, c.positive) << c.text;
        EXPECT_EQ(negative, c.negative) << c.text;
    }
}

} // namespace
