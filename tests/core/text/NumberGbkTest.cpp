/*
 * Tests integer parsing, GBK conversion and hex decoding. It then checks the table-driven
 * GBK-to-UTF-16 conversion against gbkToUtf8 for every two-byte input.
 */
#include "text/Gbk.h"
#include "text/Hex.h"
#include "text/Number.h"

#include <gtest/gtest.h>

namespace {

// toInt skips leading spaces, takes an optional sign, then reads digits up to the first other
// byte. No digits give 0, and values beyond 32 bits clamp to INT32_MAX or INT32_MIN.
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
    // An invalid byte becomes U+FFFD (EF BF BD) and decoding goes on, so the "b" survives.
    EXPECT_EQ(qp::gbkToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(qp::gbkToUtf8("a\xD6"), "a\xEF\xBF\xBD"); // truncated pair
    EXPECT_EQ(qp::gbkToUtf8("\xD6\xD0\xCE\xC4"), "中文");   // and the next text starts afresh
    EXPECT_EQ(qp::utf8ToGbk("a😀b"), "a?b");            // no GBK form
    // isValidGbk fails on a lead byte left alone at the end and on a byte that cannot start a
    // character.
    EXPECT_TRUE(qp::isValidGbk("ab\xD6\xD0"));
    EXPECT_FALSE(qp::isValidGbk("ab\xD6"));
    EXPECT_FALSE(qp::isValidGbk("\xFF\x41"));
}

TEST(Hex, RoundTripAndErrors) {
    // Spaces between hex pairs are skipped and both letter cases are accepted. An odd digit count
    // or a non-hex character gives nullopt.
    EXPECT_EQ(qp::fromHex("0d 0F3e03"), std::optional<qp::ByteSet>("\x0D\x0F\x3E\x03"));
    EXPECT_FALSE(qp::fromHex("0"));
    EXPECT_FALSE(qp::fromHex("zz"));
}

} // namespace

namespace {

// UTF-16 (BMP) as UTF-8, to compare the table conversion with the iconv one.
std::string utf8Of(const std::u16string& units) {
    // Each unit becomes 1, 2 or 3 bytes according to its range, and surrogates are not paired, so
    // only BMP text converts correctly. For example, U+4E2D gives E4 B8 AD.
    std::string out;
    for (const char16_t u : units) {
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::u16string utf16Of(qp::ByteView gbk) {
    // The buffer holds one unit per input byte, and the count returned by gbkToUtf16 trims it.
    std::u16string units(gbk.size(), u'\0');
    units.resize(qp::gbkToUtf16(gbk, units.data()));
    return units;
}

TEST(Gbk, Utf16TableAgreesWithIconvEverywhere) {
    // Tries all 128 x 256 lead and trail bytes, each followed by 'z', so the comparison also shows
    // where decoding resumes after the pair. ASSERT stops at the first disagreement instead of
    // reporting thousands.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail), 'z'};
            ASSERT_EQ(utf8Of(utf16Of(pair)), qp::gbkToUtf8(pair)) << lead << " " << trail;
        }
    }
    // Edge inputs: a lone lead byte at the start or after ASCII, invalid pairs, and a bad pair
    // followed by a good one.
    for (const std::string bad : {"\xB0", "a\xB0", "\x80\x80", "\xFF|", "\xB0\x7F\xB0\xA1"}) {
        EXPECT_EQ(utf8Of(utf16Of(bad)), qp::gbkToUtf8(bad)) << bad;
    }
    EXPECT_EQ(utf16Of(qp::gbk("青萍问道录")), u"青萍问道录");
}

} // namespace
