#pragma once

#include "text/ByteSet.h"

#include <cstdint>

// Unsigned 32-bit little-endian integers, as the frame header and the container store them.
namespace qp::le {

inline void putU32(ByteSet& out, uint32_t value) {
    for (int b = 0; b < 4; ++b) {
        out.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
    }
}

inline uint32_t getU32(const char* p) {
    uint32_t value = 0;
    for (int b = 3; b >= 0; --b) {
        value = (value << 8) | static_cast<unsigned char>(p[b]);
    }
    return value;
}

} // namespace qp::le
