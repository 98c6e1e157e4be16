#pragma once

#include "text/ByteSet.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// What the server accepts in the texts and numbers of a character.
namespace qp::server::characterRules {

inline constexpr std::size_t MAX_NAME_CHARACTERS = 16;
inline constexpr std::size_t MAX_LINK_BYTES = 512;

// GBK text of 1 to 16 characters without ASCII blank, control characters, '|' or '/' (every
// separator text of the protocol holds one of those two).
bool validName(ByteView name);

// The key under which names are unique: the name with ASCII letters folded to lower case
// (trail bytes of two-byte characters are left alone), so "Li" and "li" are one name.
ByteSet nameKey(ByteView name);

// An http:// or https:// link of at most 512 bytes: GBK, without blanks, control characters
// or '|'.
bool validLink(ByteView link);

// An allocated attribute: decimal digits only (so never negative), at most six of them.
std::optional<int64_t> allocation(ByteView text);

} // namespace qp::server::characterRules
