/*
 * Runs both splitting rules over one table. splitBytes cuts at every separator match, while
 * splitText and splitTextViews step over whole GBK characters, so a trail byte equal to the bar is
 * never a cut. tokenizeText finds several separators in one scan.
 */
#include "text/Split.h"

#include <gtest/gtest.h>

using qp::ByteSet;

namespace {

// Each case carries its expected pieces under both rules. A trailing separator adds no empty
// piece, but a lone separator or a leading one yields an empty piece. A positive limit keeps only
// that many pieces, and an empty separator returns the whole input.
struct SplitCase {
    const char* name;
    ByteSet input;
    ByteSet separator;
    int limit;
    std::vector<ByteSet> bytePieces;
    std::vector<ByteSet> textPieces;
};

// "\xB0\x7C" is a GBK character whose trail byte is the bar.
const std::vector<SplitCase> cases = {
    {"two fields, trailing separator", "a|&|b|&|", "|&|", 0, {"a", "b"}, {"a", "b"}},
    {"empty middle field", "a|&||&|b", "|&|", 0, {"a", "", "b"}, {"a", "", "b"}},
    {"empty input", "", "|", 0, {}, {}},
    {"only a separator", "|", "|", 0, {""}, {""}},
    {"leading separator", "|x", "|", 0, {"", "x"}, {"", "x"}},
    {"limit drops the rest", "V1.5|a|b|c|d", "|", 4, {"V1.5", "a", "b", "c"}, {"V1.5", "a", "b", "c"}},
    {"limit larger than pieces", "a|b", "|", 5, {"a", "b"}, {"a", "b"}},
    {"empty separator", "abc", "", 0, {"abc"}, {"abc"}},
    {"trail byte 7C", "x\xB0\x7Cy|z", "|", 0, {"x\xB0", "y", "z"}, {"x\xB0\x7Cy", "z"}},
    {"lead byte at the end", "a|\xB0", "|", 0, {"a", "\xB0"}, {"a", "\xB0"}},
};

TEST(Split, BothRulesOnTheWorkedExamples) {
    for (const auto& c : cases) {
        EXPECT_EQ(qp::splitBytes(c.input, c.separator, c.limit), c.bytePieces) << c.name;
        EXPECT_EQ(qp::splitText(c.input, c.separator, c.limit), c.textPieces) << c.name;
        // The views are turned into ByteSets so they can be compared with the same expected pieces
        // as splitText.
        const std::vector<std::string_view> views = qp::splitTextViews(c.input, c.separator, c.limit);
        EXPECT_EQ(std::vector<ByteSet>(views.begin(), views.end()), c.textPieces) << c.name;
    }
}

TEST(Split, FindTextSkipsTrailBytes) {
    // The bar at index 1 is the trail byte of the GBK character, so the first real match is at
    // index 2; no match gives npos.
    EXPECT_EQ(qp::findText("\xB0\x7C|", "|"), 2u);
    EXPECT_EQ(qp::findText("ab", "|"), std::string_view::npos);
}

} // namespace

namespace {

TEST(Split, TokenizeFindsNestedSeparatorsInOneScan) {
    // A trail byte 7C never ends a piece; the first listed separator wins; an empty last piece stays.
    const ByteSet text = "a|*|b\xB0\x7C|-|c||-|d|*|";
    // At each position the separators are tried in list order, so "|*|" and "|-|" win over the
    // bare "|" they begin with. endedBy is the index of the separator that closed the piece, or -1
    // for the final piece.
    const std::vector<qp::TextToken> tokens = qp::tokenizeText(text, {"|*|", "|-|", "|"});
    std::vector<std::pair<ByteSet, int>> got;
    for (const auto& token : tokens) {
        got.emplace_back(ByteSet(token.piece), token.endedBy);
    }
    const std::vector<std::pair<ByteSet, int>> expected{
        {"a", 0}, {"b\xB0\x7C", 1}, {"c", 2}, {"", 1}, {"d", 0}, {"", -1}};
    EXPECT_EQ(got, expected);
    // Empty text still yields one empty piece, and a lead byte with no trail byte at the end stays
    // in the last piece.
    EXPECT_EQ(qp::tokenizeText("", {"|"}).size(), 1u);
    EXPECT_EQ(ByteSet(qp::tokenizeText("x\xB0", {"|"}).back().piece), "x\xB0");
}

} // namespace
