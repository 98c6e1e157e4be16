/*
 * Tests two helpers that work together. scriptText turns editable text with {img} and {id} tokens
 * into GBK wire bytes and renders them back, and capture seals fields into a packet that describe
 * reads back as labelled text lines.
 */
#include "bot/Capture.h"
#include "bot/ScriptText.h"
#include "protocol/Separators.h"
#include "text/Gbk.h"
#include "text/Hex.h"

#include <gtest/gtest.h>

using qp::ByteSet;
namespace capture = qp::bot::capture;
namespace scriptText = qp::bot::scriptText;

namespace {

TEST(ScriptText, ExpandsTokensIntoGbkAndRendersBack) {
    // {img} becomes the image field separator and {id} becomes the second argument, here "42",
    // while the unclosed "{x" is kept as literal text.
    const ByteSet data = scriptText::expand("道友{img}pw{img}{id}{x", "42");
    EXPECT_EQ(data, qp::gbk("道友") + ByteSet(qp::separators::IMAGE_FIELD_SEPARATOR) + "pw" +
                        ByteSet(qp::separators::IMAGE_FIELD_SEPARATOR) + "42{x");
    EXPECT_EQ(scriptText::render(data), "道友{img}pw{img}42{x");
    // render escapes CR, LF, backslash and non-printable bytes, so any byte string prints on one
    // line; the explicit length of 7 keeps all seven bytes, including the 0x01 and 0xFF.
    EXPECT_EQ(scriptText::render(ByteSet("a\r\nb\\\x01\xFF", 7)), "a\\r\\nb\\\\\\x01\\xFF");
    // 中文 is D6 D0 CE C4 in GBK.
    EXPECT_EQ(qp::toHex(scriptText::expand("中文", "")), "D6D0CEC4");
}

TEST(Capture, SealThenDescribeGivesTheFieldsBack) {
    capture::SealInput input;
    input.cls = "DF0001";
    input.code = "02";
    input.data = scriptText::expand("alice{img}secret{img}", "");
    input.ticket = "123456";
    input.counter = 57;
    const ByteSet framed = capture::seal(input);
    EXPECT_EQ(framed.substr(0, 8), "EMSG0011");
    const std::string text = capture::describe(framed);
    EXPECT_NE(text.find("message: 0011\n"), std::string::npos) << text;
    EXPECT_NE(text.find("class: DF0001\ncode: 02\ndata: alice{img}secret{img}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("trailer: 123456|57\n"), std::string::npos) << text;

    input.cls = "DF0003";
    input.code = "00";
    input.data = "&";
    // With framed off, describe prints no trailer line, so the ticket and counter from the first
    // seal are not shown.
    input.framed = false;
    const std::string control = capture::describe(capture::seal(input));
    EXPECT_NE(control.find("class: DF0003\ncode: 00\ndata: &\n"), std::string::npos) << control;
    EXPECT_EQ(control.find("trailer"), std::string::npos);
}

TEST(Capture, BrokenBytesAreReportedAsErrors) {
    // Text that is not a packet, the header with only one byte after it, and empty input must each
    // give a description that starts with "error:"; rfind at position 0 checks that prefix.
    for (const ByteSet& wire : {ByteSet("not a packet"), ByteSet("EMSG0011\x05"), ByteSet()}) {
        EXPECT_EQ(capture::describe(wire).rfind("error:", 0), 0u) << capture::describe(wire);
    }
}

} // namespace
