/*
 * Encodes bytes as uppercase hex pairs and decodes hex in either case, with whitespace allowed
 * between bytes. Decoding returns nullopt for any malformed input, and an empty input gives an
 * empty byte set.
 */
#include "text/Hex.h"

namespace qp {

std::string toHex(ByteView bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0F]);
    }
    return out;
}

std::optional<ByteSet> fromHex(std::string_view hex) {
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    ByteSet out;
    int high = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            // Whitespace may only sit between whole bytes: "AB CD" gives two bytes, while "A B"
            // fails.
            if (high >= 0) return std::nullopt;
            continue;
        }
        const int v = value(c);
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    // An odd number of digits leaves a half byte and fails.
    if (high >= 0) return std::nullopt;
    return out;
}

} // namespace qp
