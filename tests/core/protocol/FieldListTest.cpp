/*
 * Tests FieldList building, parsing and 1-based field access, then pins the exact bytes of the
 * protocol separators.
 */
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
    // build writes the separator after every field, including the last, and an empty list builds
    // to nothing.
    EXPECT_EQ(list.build(), "1|&|2|&|");
    EXPECT_TRUE(FieldList(sep::FIELD_SEPARATOR).build().empty());

    // A trailing separator closes the last field without adding an empty one, so the first input
    // counts 2. An empty field between two separators still counts, so the second gives 3.
    EXPECT_EQ(list.parse("a|&|b|&|"), 2);
    EXPECT_EQ(list.parse("a|&||&|b"), 3);
    EXPECT_EQ(list.text(2), "");
    EXPECT_EQ(list.text(3), "b");

    // The explicit length 12 keeps the embedded zero byte. text stops at that zero, bytes keeps
    // all four bytes, and integer reads only the leading digits, so "7x" gives 7.
    list.parse(qp::ByteSet("7x\0y|&|-4|&|", 12));
    EXPECT_EQ(list.text(1), "7x");
    EXPECT_EQ(list.bytes(1), qp::ByteSet("7x\0y", 4));
    EXPECT_EQ(list.integer(1), 7);
    EXPECT_EQ(list.integer(2), -4);
}

TEST(FieldList, OutOfRange) {
    FieldList list(sep::BAR_SEPARATOR);
    list.parse("a|b");
    // Positions are 1-based. Zero, negative and past-the-end positions read as empty text and -1,
    // and remove returns 0 for them.
    for (int n : {0, -1, 3}) {
        EXPECT_EQ(list.text(n), "") << n;
        EXPECT_EQ(list.bytes(n), "") << n;
        EXPECT_EQ(list.integer(n), -1) << n;
        EXPECT_EQ(list.remove(n), 0) << n;
    }
    // insert takes positions 1 to count+1 and returns the new count. Positions 0 and 4 on a
    // two-field list change nothing and return 2.
    EXPECT_EQ(list.insert(0, "z"), 2);
    EXPECT_EQ(list.insert(4, "z"), 2);
}

TEST(FieldList, InsertRemoveCloneClear) {
    FieldList list(sep::BAR_SEPARATOR);
    list.add("b");
    EXPECT_EQ(list.insert(1, "a"), 2);
    // Position 3 of a two-field list appends, and the 64-bit value is written out in full decimal.
    EXPECT_EQ(list.insert(3, int64_t{9000000000}), 3);
    EXPECT_EQ(list.build(), "a|b|9000000000|");
    // The copy is independent: remove returns 1 field removed from the original, and the clone
    // keeps all three fields.
    FieldList clone = list;
    EXPECT_EQ(list.remove(2), 1);
    EXPECT_EQ(list.build(), "a|9000000000|");
    EXPECT_EQ(clone.build(), "a|b|9000000000|");
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST(Separators, ExactBytes) {
    // The sizes are asserted first, so a wrong length stops the test before the long byte
    // comparisons.
    ASSERT_EQ(sep::PACKET_SEPARATOR.size(), 230u);
    ASSERT_EQ(sep::IMAGE_FIELD_SEPARATOR.size(), 110u);
    // Every byte: the 13 x 13 and the 4 x 6 pixel pictures.
    EXPECT_EQ(qp::toHex(sep::PACKET_SEPARATOR), "89504E470D0A1A0A0000000D494844520000000D0000000D0802000000FD8973"
                                                "2B000000AD49444154281565908111C3300803C1ED189DA3FB4F16FA12AEED5C"
                                                "B80B96401638F9FA7C232AAAEABA122024C229E616F81D297C068588748D9412"
                                                "448CEA5378875B9B82061FD276747E6A702AFC3AF01F915B0482295B412F4ACC"
                                                "651DFF7B829B6A2EC19D3676EEF661CE7EF33D162F69A5A635B50F3B2D8A8B7F"
                                                "E031CD1A8FC3CFA74582923671472522FBFFB939C7F895B7DD241CAC829C50A6"
                                                "B09682B9D0EE7EEF1449AABB47E897C9257E167E358B8B0E0F20000000004945"
                                                "4E44AE426082");
    EXPECT_EQ(qp::toHex(sep::IMAGE_FIELD_SEPARATOR), "89504E470D0A1A0A0000000D49484452000000040000000608020000006B5BA8"
                                                     "220000003549444154081D258B411200200802C1F1DA57EAFFAFA32D3DC0A2E8"
                                                     "75761249686143B61BC2FE46351D32C3E53D4068CB91E522EB0200BB0E84EEB7"
                                                     "9F1E0000000049454E44AE426082");
    // The text separators are compared with the GBK encoding of their spelled-out form, not with
    // the UTF-8 bytes of this source file.
    EXPECT_EQ(sep::OUTER_SEPARATOR, qp::gbk("/外分割/"));
    EXPECT_EQ(sep::INNER_SEPARATOR, qp::gbk("|内分割|"));
    EXPECT_EQ(sep::PAREN_SEPARATOR, qp::gbk("|）|"));
    EXPECT_EQ(sep::YUAN_SEPARATOR, qp::gbk("|￥|"));
}

} // namespace
