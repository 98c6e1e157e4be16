#pragma once

#include "text/ByteSet.h"

#include <optional>
#include <string>

namespace qp {

// "0D0F3E03": upper-case hex, no separators.
std::string toHex(ByteView bytes);

// Hex digits with optional blanks between bytes ("0D 0F 3E 03"); nullopt on anything else.
std::optional<ByteSet> fromHex(std::string_view hex);

} // namespace qp
