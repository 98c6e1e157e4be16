/*
 * Parses the leading decimal number of a text into a signed integer with clamping, formats an
 * int64 as decimal bytes, and tests for a pure run of digits. toInt narrows toInt64's result, so
 * both follow one parsing rule.
 */
#include "text/Number.h"

#include <charconv>
#include <limits>

namespace qp {

int64_t toInt64(ByteView text) {
    std::size_t pos = 0;
    // The blanks skipped are the space and '\t' through '\r' (tab, line feed, vertical tab, form
    // feed, carriage return).
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate as a negative number so that INT64_MIN fits; clamp on overflow.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    bool overflow = false;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const int digit = text[pos] - '0';
        // Since value is never positive, value * 10 - digit stays at or above lowest only while
        // value >= (lowest + digit) / 10. For example, with value -922337203685477580, digit 8
        // passes and gives lowest exactly, while digit 9 sets overflow. Later digits are still
        // consumed, but value no longer changes.
        if (value < (lowest + digit) / 10) {
            overflow = true;
        } else if (!overflow) {
            value = value * 10 - digit;
        }
    }
    if (overflow) {
        return negative ? lowest : std::numeric_limits<int64_t>::max();
    }
    if (negative) {
        return value;
    }
    // "9223372036854775808" with no minus sign reaches lowest without overflow, and negating it
    // would not fit, so it clamps to max instead.
    return value == lowest ? std::numeric_limits<int64_t>::max() : -value;
}

int32_t toInt(ByteView text) {
    const int64_t value = toInt64(text);
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

ByteSet decimal(int64_t value) {
    // The longest int64 text, "-9223372036854775808", has 20 characters, so 24 bytes always leave
    // to_chars enough room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ByteSet(buffer, result.ptr);
}

bool isDigits(ByteView text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace qp
