#pragma once

#include "text/ByteSet.h"

#include <cstdint>

namespace qp {

// The number rule for decimal text: leading blanks skipped, an optional sign, then the leading
// digits; anything after them is ignored and no digits give 0. Values beyond the type's range
// are clamped to its limits (a huge ticket never turns negative).
int32_t toInt(ByteView text);
int64_t toInt64(ByteView text);

// Decimal text of a number, as the wire carries it.
ByteSet decimal(int64_t value);

// True when `text` is a non-empty run of ASCII digits, nothing else.
bool isDigits(ByteView text);

} // namespace qp
