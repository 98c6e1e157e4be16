/*
 * Converts between the UTF-8 text that scripts and command lines use and the GBK bytes of packet
 * data. expand turns text into bytes and replaces the {img} and {id} placeholders; render turns
 * bytes back into one printable line. render writes the image separator back as {img}, but an
 * expanded {id} comes back as the id's own characters.
 */
#include "bot/ScriptText.h"

#include "protocol/Separators.h"
#include "text/Gbk.h"

#include <cstdio>

namespace qp::bot::scriptText {

ByteSet expand(std::string_view utf8, ByteView playerId) {
    ByteSet out;
    std::size_t start = 0;
    // The loop runs while start is at most the size, so text after the last placeholder is still
    // converted; at start == size the piece is empty and the loop breaks. For example, "02
    // a{img}b" gives GBK "02 a", then the separator, then "b".
    while (start <= utf8.size()) {
        const std::size_t open = utf8.find('{', start);
        const std::string_view text = utf8.substr(start, open == std::string_view::npos ? open : open - start);
        out += utf8ToGbk(text);
        if (open == std::string_view::npos) {
            break;
        }
        const std::string_view rest = utf8.substr(open);
        if (rest.starts_with("{img}")) {
            out += separators::IMAGE_FIELD_SEPARATOR;
            start = open + 5;
        } else if (rest.starts_with("{id}")) {
            out += playerId;
            start = open + 4;
        } else {
            out += '{';
            start = open + 1;
        }
    }
    return out;
}

std::string render(ByteView gbk) {
    std::string out;
    std::size_t pos = 0;
    const ByteView img = separators::IMAGE_FIELD_SEPARATOR;
    while (pos < gbk.size()) {
        if (gbk.substr(pos).starts_with(img)) {
            out += "{img}";
            pos += img.size();
            continue;
        }
        const auto byte = static_cast<unsigned char>(gbk[pos]);
        // A byte of 0x80 or above is decoded only when it and the next byte form valid GBK. A lone
        // or invalid high byte falls through and is printed as \xHH.
        if (byte >= 0x80 && pos + 1 < gbk.size() && isValidGbk(gbk.substr(pos, 2))) {
            out += gbkToUtf8(gbk.substr(pos, 2));
            pos += 2;
            continue;
        }
        if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += static_cast<char>(byte);
        }
        ++pos;
    }
    return out;
}

} // namespace qp::bot::scriptText
