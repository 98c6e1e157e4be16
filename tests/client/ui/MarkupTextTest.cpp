/*
 * Checks how MarkupText turns GBK chat text into coloured runs and rows and writes them into a
 * QTextEdit. Tags take the form '/#' plus a colour name or number plus '/ ', and the text up to
 * the next tag is shown in that colour. The byte-level cases check that a '/' which is the trail
 * byte of a two-byte character never starts a tag, a break token or a row split. A table ties each
 * colour name to its number and to the RGB that toColor gives.
 */
#include "ui/MarkupText.h"

#include "text/Gbk.h"

#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

namespace mt = qp::ui::MarkupText;
using qp::gbk;

// Colour numbers keep red in the low byte, as the table below shows: 255 is red and 16711680 is
// blue.
constexpr uint32_t WHITE = 16777215;
constexpr uint32_t RED = 255;

// name becomes the test's suffix through the instantiation's name generator and PrintTo.
struct ColouredCase {
    const char* name;
    qp::ByteSet text;
    std::vector<mt::Run> runs;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ColouredCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseColoured : public ::testing::TestWithParam<ColouredCase> {};

TEST_P(ParseColoured, GivesTheRunsAPlayerSees) {
    EXPECT_EQ(mt::parseColoured(GetParam().text), GetParam().runs);
}

// Only the last run of a message gains CRLF, and the single blank after each tag is dropped.
// Unknown names, empty numbers and signed numbers all give colour 0. A piece with an extra '/', or
// an empty run, keeps the runs before it but drops the final CRLF; when this happens in the first
// run, the result is empty.
INSTANTIATE_TEST_SUITE_P(
    MarkupText, ParseColoured,
    ::testing::Values(
        ColouredCase{"Empty", "", {}}, ColouredCase{"NoTagShowsNothing", gbk("普通文字 / 没有标签"), {}},
        ColouredCase{
            "TwoRunsOneLine", gbk("/#红色/ 提示：/#白色/ 你好"), {{RED, gbk("提示：")}, {WHITE, gbk("你好\r\n")}}},
        ColouredCase{"LeadingBlankDropped", gbk(" /#白色/ 甲"), {{WHITE, gbk("甲\r\n")}}},
        ColouredCase{"UnknownNameIsBlack", gbk("/#粉色/ 甲"), {{0, gbk("甲\r\n")}}},
        ColouredCase{"NumberIsTheColour", gbk("/#65280/ 甲"), {{65280, gbk("甲\r\n")}}},
        ColouredCase{"EmptyColourIsBlack", gbk("/#/ 甲"), {{0, gbk("甲\r\n")}}},
        ColouredCase{"SignedNumberIsBlack", gbk("/#-255/ 甲"), {{0, gbk("甲\r\n")}}},
        ColouredCase{"ThreePartsShowNothing", gbk("/#白色/ 甲/ 乙"), {}},
        ColouredCase{"BadLaterPieceStopsWithoutBreak", gbk("/#白色/ 甲/#红色/ 乙/ 丙"), {{WHITE, gbk("甲")}}},
        ColouredCase{"EmptyFirstRunEndsAll", gbk("/#红色/ /#白色/ 甲"), {}},
        ColouredCase{"EmptyLastRunEndsWithoutBreak", gbk("/#白色/ 甲/#红色/ "), {{WHITE, gbk("甲")}}},
        ColouredCase{"AdjacentTagsGiveAnEmptyPiece", gbk("/#/#白色/ 甲"), {}},
        // 0x81 starts a two-byte character, so the '/' after it is a trail byte, not a tag.
        ColouredCase{"TagOnTrailByteIsNoTag", "\x81/#255/ x", {}},
        ColouredCase{"TagAfterAsciiIsATag", "A/#255/ x", {{RED, "x\r\n"}}},
        ColouredCase{"RunStartOnTrailByteIsText", "/#255/ \x81/ x", {{RED, "\x81/ x\r\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkupText, EveryColourNameMatchesItsNumberAndRgb) {
    struct Row {
        const char* name;
        uint32_t value;
        QRgb rgb;
    };
    const Row rows[] = {
        {"白色", 16777215, 0xFFFFFF}, {"红色", 255, 0xFF0000},      {"橙色", 42495, 0xFFA500},
        {"黄色", 65535, 0xFFFF00},    {"墨绿", 32768, 0x008000},    {"亮绿", 65280, 0x00FF00},
        {"蓝色", 16711680, 0x0000FF}, {"浅蓝", 15509504, 0x00A8EC}, {"紫色", 16711824, 0x9000FF},
        {"灰色", 8421504, 0x808080},  {"浅灰", 12632256, 0xC0C0C0}, {"棕色", 535921, 0x712D08},
        {"黑色", 0, 0x000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same tag written as a name and as a number must give identical runs, colour and text
        // included.
        const auto byName = mt::parseColoured(gbk(std::string("/#") + row.name + "/ 甲"));
        const auto byNumber = mt::parseColoured(gbk("/#" + std::to_string(row.value) + "/ 甲"));
        ASSERT_EQ(byName.size(), 1u);
        EXPECT_EQ(byName, byNumber);
        EXPECT_EQ(byName[0].colour, row.value);
        // rgb() carries alpha in its top byte, so it is masked away: e.g. 255 gives 0xFF0000 and
        // 16711680 gives 0x0000FF.
        EXPECT_EQ(mt::toColor(row.value).rgb() & 0xFFFFFF, row.rgb);
    }
}

// The colour and font of the character at `position` in the view.
QTextCharFormat formatAt(QTextEdit& view, int position) {
    QTextCursor cursor(view.document());
    // charFormat reports the format of the character before the cursor, hence the + 1.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

TEST(MarkupText, AppendsColouredRunsOneMessagePerLine) {
    QTextEdit view;
    mt::appendColoured(&view, gbk("/#红色/ 提示：/#白色/ 你好"));
    mt::appendColoured(&view, gbk("没有标签的消息"));
    mt::appendColoured(&view, gbk("/#亮绿/ 甲/#红色/ 乙/ 丙"));
    mt::appendColoured(&view, gbk("/#蓝色/ 乙"));
    // The untagged message adds nothing. The third message stops before its bad piece without a
    // CRLF, so the fourth message's run continues on the same line: 甲 is green and 乙 is blue. Each
    // CRLF becomes a block, and the final empty block makes three.
    EXPECT_EQ(view.toPlainText(), QStringLiteral("提示：你好\n甲乙\n"));
    EXPECT_EQ(view.document()->blockCount(), 3);

    EXPECT_EQ(formatAt(view, 0).foreground().color(), QColor(0xFF, 0, 0));
    EXPECT_EQ(formatAt(view, 3).foreground().color(), QColor(0xFF, 0xFF, 0xFF));
    const int second = view.document()->findBlockByNumber(1).position();
    EXPECT_EQ(formatAt(view, second).foreground().color(), QColor(0, 0xFF, 0));
    EXPECT_EQ(formatAt(view, second + 1).foreground().color(), QColor(0, 0, 0xFF));
    const QTextCharFormat format = formatAt(view, second + 1);
    // Runs are written in a fixed family at 9 points with no styling, whatever the view's own font
    // is.
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("宋体")});
    EXPECT_EQ(format.fontPointSize(), 9.0);
    EXPECT_FALSE(format.fontItalic() || format.fontUnderline() || format.fontStrikeOut());
    EXPECT_EQ(format.fontWeight(), QFont::Normal);
    EXPECT_EQ(view.textCursor().position(), view.document()->characterCount() - 1); // at the end
}

TEST(MarkupText, ExpandsBreakTokens) {
    // Each token becomes two CRLFs, with matches taken left to right and never overlapping, so
    // '////' gives four CRLFs. The QString overload behaves the same way.
    EXPECT_EQ(mt::expandBreaks(gbk("甲//乙"), "//"), gbk("甲\r\n\r\n乙"));
    EXPECT_EQ(mt::expandBreaks(gbk("//甲////"), "//"), gbk("\r\n\r\n甲\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(mt::expandBreaks(gbk("甲/换行符/乙/换行符/"), gbk("/换行符/")), gbk("甲\r\n\r\n乙\r\n\r\n"));
    EXPECT_EQ(mt::expandBreaks(gbk("甲//乙"), gbk("/换行符/")), gbk("甲//乙")); // case and token exact
    EXPECT_EQ(mt::expandBreaks(qp::ByteView("\x81//x"), "//"), "\x81//x");      // first '/' is a trail byte
    EXPECT_EQ(mt::expandBreaks(QStringLiteral("第一段//第二段"), QStringLiteral("//")),
              QStringLiteral("第一段\r\n\r\n第二段"));
}

TEST(MarkupText, SplitsRowsAtDoubleSlash) {
    using Rows = std::vector<qp::ByteSet>;
    // A leading '//' gives an empty first row, while a trailing one adds no row. '////' gives one
    // empty row between its neighbours, and empty input gives no rows.
    EXPECT_EQ(mt::splitRows(gbk("甲//乙")), (Rows{gbk("甲"), gbk("乙")}));
    EXPECT_EQ(mt::splitRows(gbk("甲////乙//")), (Rows{gbk("甲"), "", gbk("乙")}));
    EXPECT_EQ(mt::splitRows(gbk("//甲")), (Rows{"", gbk("甲")}));
    EXPECT_EQ(mt::splitRows(""), Rows{});
    EXPECT_EQ(mt::splitRows("\x81//x"), Rows{"\x81//x"}); // \x81/ is one character
    // After the two-byte character '\x81/', the remaining '//' does split, giving that character
    // and "x".
    EXPECT_EQ(mt::splitRows("\x81///x"), (Rows{"\x81/", "x"}));
}

} // namespace
