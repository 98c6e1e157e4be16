#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Gbk.h"
#include "text/Hex.h"

#include <gtest/gtest.h>

namespace sep = qp::separators;
using qp::FieldList;

namespace {

TEST(FieldList, BuildParseAndAccess) {
    FieldList list(sep::FIELD_SEPARATOR);
    list.add("1");
    list.add(int32_t{2});
    EXPECT_EQ(list.build(), "1|&|2|&|");
    EXPECT_TRUE(FieldList(sep::FIELD_SEPARATOR).build().empty());

    EXPECT_EQ(list.parse("a|&|b|&|"), 2);
    EXPECT_EQ(list.parse("a|&||&|b"), 3);
    EXPECT_EQ(list.text(2), "");
    EXPECT_EQ(list.text(3), "b");

    list.parse(qp::ByteSet("7x\0y|&|-4|&|", 12));
    EXPECT_EQ(list.text(1), "7x");
    EXPECT_EQ(list.bytes(1), qp::ByteSet("7x\0y", 4));
    EXPECT_EQ(list.integer(1), 7);
    EXPECT_EQ(list.integer(2), -4);
}

TEST(FieldList, OutOfRange) {
    FieldList list(sep::BAR_SEPARATOR);
    list.parse("a|b");
    for (int n : {0, -1, 3}) {
        EXPECT_EQ(list.text(n), "") << n;
        EXPECT_EQ(list.bytes(n), "") << n;
        EXPECT_EQ(list.integer(n), -1) << n;
        EXPECT_EQ(list.remove(n), 0) << n;
    }
    EXPECT_EQ(list.insert(0, "z"), 2);
    EXPECT_EQ(list.insert(4, "z"), 2);
}

TEST(FieldList, InsertRemoveCloneClear) {
    FieldList list(sep::BAR_SEPARATOR);
    list.add("b");
    EXPECT_EQ(list.insert(1, "a"), 2);
    EXPECT_EQ(list.insert(3, int64_t{9000000000}), 3);
    EXPECT_EQ(list.build(), "a|b|9000000000|");
    FieldList clone = list;
    EXPECT_EQ(list.remove(2), 1);
    EXPECT_EQ(list.build(), "a|9000000000|");
    EXPECT_EQ(clone.build(), "a|b|9000000000|");
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST(Separators, ExactBytes) {
    ASSERT_EQ(sep::PACKET_SEPARATOR.size(), 230u);
    ASSERT_EQ(sep::IMAGE_FIELD_SEPARATOR.size(), 110u);
    EXPECT_EQ(qp::toHex(sep::PACKET_SEPARATOR.substr(0, 8)), "89504E470D0A1A0A");
    EXPECT_EQ(qp::toHex(sep::PACKET_SEPARATOR.substr(222)), "49454E44AE426082");
    EXPECT_EQ(qp::toHex(sep::IMAGE_FIELD_SEPARATOR.substr(24, 8)), "08020000006B5BA8"); // 4 x 6 picture
    EXPECT_EQ(sep::OUTER_SEPARATOR, qp::gbk("/外分割/"));
    EXPECT_EQ(sep::INNER_SEPARATOR, qp::gbk("|内分割|"));
    EXPECT_EQ(sep::PAREN_SEPARATOR, qp::gbk("|）|"));
    EXPECT_EQ(sep::YUAN_SEPARATOR, qp::gbk("|￥|"));
}

} // namespace
