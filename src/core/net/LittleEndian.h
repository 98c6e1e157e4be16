#pragma once

#include "text/ByteSet.h"

#include <cstdint>

// Unsigned 32-bit little-endian integers, as the frame header and the container store them.
namespace qp::le {

// Writes the four bytes at `at` and returns the place after them.
inline char* writeU32(char* at, uint32_t value) {
    for (int b = 0; b < 4; ++b) {
        *at++ = static_cast<char>((value >> (8 * b)) & 0xFF);
    }
    return at;
}

inline void putU32(ByteSet& out, uint32_t value) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(writeU32(bytes, value) - bytes));
}

inline uint32_t getU32(const char* p) {
    uint32_t value = 0;
    for (int b = 3; b >= 0; --b) {
        value = (value << 8) | static_cast<unsigned char>(p[b]);
    }
    return value;
}

} // namespace qp::le
