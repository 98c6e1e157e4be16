#include "text/Gbk.h"
#include "text/Hex.h"
#include "text/Number.h"

#include <gtest/gtest.h>

namespace {

TEST(Number, LeadingDigitsRule) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"", 0},          {"abc", 0},   {"42", 42},         {"-3", -3},
        {"+7", 7},        {"12ab", 12}, {"  5", 5},         {"-", 0},
        {"2147483647", 2147483647},     {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qp::toInt(c.text), c.value) << c.text;
    }
    EXPECT_EQ(qp::toInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(qp::decimal(-57), "-57");
}

TEST(Gbk, PublishedBytes) {
    EXPECT_EQ(qp::toHex(qp::utf8ToGbk("中文")), "D6D0CEC4");
    EXPECT_EQ(qp::gbkToUtf8("\xD6\xD0\xCE\xC4"), "中文");
    EXPECT_EQ(qp::toHex(qp::gbk("提示：")), "CCE1CABEA3BA");
}

TEST(Gbk, BadInputIsReplacedNotLost) {
    EXPECT_EQ(qp::gbkToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(qp::gbkToUtf8("a\xD6"), "a\xEF\xBF\xBD"); // truncated pair
    EXPECT_EQ(qp::gbkToUtf8("\xD6\xD0\xCE\xC4"), "中文");   // and the next text starts afresh
    EXPECT_EQ(qp::utf8ToGbk("a😀b"), "a?b");            // no GBK form
    EXPECT_TRUE(qp::isValidGbk("ab\xD6\xD0"));
    EXPECT_FALSE(qp::isValidGbk("ab\xD6"));
    EXPECT_FALSE(qp::isValidGbk("\xFF\x41"));
}

TEST(Hex, RoundTripAndErrors) {
    EXPECT_EQ(qp::fromHex("0d 0F3e03"), std::optional<qp::ByteSet>("\x0D\x0F\x3E\x03"));
    EXPECT_FALSE(qp::fromHex("0"));
    EXPECT_FALSE(qp::fromHex("zz"));
}

} // namespace
