#include "net/PayloadCipher.h"
#include "text/Hex.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace pc = qp::PayloadCipher;
using qp::ByteSet;

namespace {

ByteSet unhex(std::string_view h) { return *qp::fromHex(h); }

TEST(Rc4, PublishedVectors) {
    // Test vectors of the original RC4 publication.
    EXPECT_EQ(qp::toHex(pc::encrypt("Plaintext", "Key")), "BBF316E8D940AF0AD3");
    EXPECT_EQ(qp::toHex(pc::encrypt("Attack at dawn", "Secret")), "45A01F645FC35B383552544B9BF5");
}

TEST(Rc4, RoundTripsAndKeyRules) {
    const ByteSet data("any\0bytes\xFF", 10);
    for (auto password : {pc::PACKET_PASSWORD, pc::LOCAL_PASSWORD, qp::ByteView("")}) {
        EXPECT_EQ(pc::decrypt(pc::encrypt(data, password), password), data);
        EXPECT_EQ(pc::encrypt(pc::encrypt(data, password), password), data);
    }
    // An empty key leaves the identity permutation; the key ends at the first NUL.
    EXPECT_EQ(pc::encrypt("abc", ""), pc::encrypt("abc", qp::ByteView("\0x", 2)));
    EXPECT_EQ(pc::encrypt("abc", qp::ByteView("Key\0zz", 6)), pc::encrypt("abc", "Key"));
    EXPECT_TRUE(pc::encrypt("", "Key").empty());
    EXPECT_TRUE(pc::encrypt("abc", "Key", 1).empty()); // only algorithm 2 exists
}

TEST(Container, WorkedExamples) {
    EXPECT_EQ(qp::toHex(pc::compress("")), "0D0F3E0300000000");
    EXPECT_TRUE(pc::decompress(unhex("0D0F3E0300000000")).empty());
    const ByteSet abc = pc::compress("abc");
    EXPECT_EQ(qp::toHex(abc.substr(0, 8)), "0D0F3E0303000000");
    EXPECT_EQ(pc::decompress(abc), "abc");
    EXPECT_EQ(pc::decompress(unhex("0D0F3E03030000007" "89C4B4C4A0600024D0127")), "abc");
}

TEST(Container, StoredLevelInflatesToTheSameBytes) {
    const ByteSet cipherText = pc::encrypt(ByteSet(600, 'q'), pc::PACKET_PASSWORD);
    const ByteSet stored = pc::compress(cipherText, pc::STORE_LEVEL);
    EXPECT_EQ(stored.substr(0, 8), pc::compress(cipherText).substr(0, 8));
    EXPECT_EQ(pc::decompress(stored), cipherText);
    // The default level is still what compress() gives without a level.
    EXPECT_EQ(pc::compress(cipherText, pc::DEFAULT_LEVEL), pc::compress(cipherText));
    EXPECT_TRUE(pc::compress("abc", 10).empty());
}

TEST(Container, SameBytesAsOneShotCompress) {
    const ByteSet data(3000, 'x');
    uLongf size = compressBound(data.size());
    ByteSet expected(size, '\0');
    ASSERT_EQ(::compress(reinterpret_cast<Bytef*>(expected.data()), &size,
                         reinterpret_cast<const Bytef*>(data.data()), data.size()),
              Z_OK);
    expected.resize(size);
    EXPECT_EQ(pc::compress(data).substr(8), expected);
    EXPECT_EQ(pc::compress(data).substr(8), expected); // the reused stream gives the same again
}

TEST(Container, BadInputGivesEmpty) {
    ByteSet big(100000, 'a');
    ByteSet container = pc::compress(big);
    ByteSet understated = container;
    understated[4] = static_cast<char>(40000 & 0xFF); // stored length 40000 < half of 100000
    understated[5] = static_cast<char>((40000 >> 8) & 0xFF);
    understated[6] = 0;

    const struct {
        const char* name;
        ByteSet input;
    } cases[] = {
        {"seven bytes", unhex("0D0F3E03030000")},
        {"foreign magic", unhex("0D0F3E0403000000789C4B4C4A0600024D0127")},
        {"truncated stream", container.substr(0, container.size() - 5)},
        {"negative stored length", unhex("0D0F3E03FFFFFFFF789C4B4C4A0600024D0127")},
        {"garbage stream", unhex("0D0F3E0303000000DEADBEEF")},
        {"stored length below half", understated},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(pc::decompress(c.input).empty()) << c.name;
    }
}

TEST(Container, InflatedSizeIsBounded) {
    // A 2 GiB claim costs nothing up front, and output past the cap is refused.
    const ByteSet claim = unhex("0D0F3E03FFFFFF7F789C4B4C4A0600024D0127");
    EXPECT_EQ(pc::decompress(claim), "abc");
    const ByteSet huge(pc::MAX_INFLATED_BYTES + 1, 'z');
    EXPECT_TRUE(pc::decompress(pc::compress(huge)).empty());
    const ByteSet atCap(pc::MAX_INFLATED_BYTES, 'z');
    EXPECT_EQ(pc::decompress(pc::compress(atCap)).size(), atCap.size());
}

// A container whose stored length says `claim`, whatever its stream inflates to.
ByteSet claiming(ByteSet container, uint32_t claim) {
    for (int i = 0; i < 4; ++i) {
        container[4 + i] = static_cast<char>((claim >> (8 * i)) & 0xFF);
    }
    return container;
}

TEST(Container, SmallerLimitRefusesLargeClaimsAndBombs) {
    constexpr uint32_t limit = 64 * 1024;
    const ByteSet atLimit(limit, 'r');
    const ByteSet bomb = pc::compress(ByteSet(pc::MAX_INFLATED_BYTES, '\0')); // about 16 KiB
    const struct {
        const char* name;
        ByteSet container;
        bool inflates;
    } cases[] = {
        {"exactly the limit", pc::compress(atLimit), true},
        {"one byte past it, claimed honestly", pc::compress(atLimit + "r"), false},
        {"small data claiming 2 GiB", unhex("0D0F3E03FFFFFF7F789C4B4C4A0600024D0127"), false},
        {"small data claiming one byte past the limit", claiming(pc::compress("abc"), limit + 1), false},
        {"bomb claiming its real size", bomb, false},
        {"bomb claiming a small size", claiming(bomb, 60000), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!pc::decompress(c.container, limit).empty(), c.inflates) << c.name;
    }
    // Replies keep their own bound: the same claims and the bomb at its real size pass there.
    EXPECT_EQ(pc::decompress(cases[2].container), "abc");
    EXPECT_EQ(pc::decompress(cases[4].container).size(), pc::MAX_INFLATED_BYTES);
    // A limit above the reply bound does not lift it.
    EXPECT_TRUE(pc::decompress(pc::compress(ByteSet(pc::MAX_INFLATED_BYTES + 1, 'z')), 0xFFFFFFFFu).empty());
}

} // namespace
