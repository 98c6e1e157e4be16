#pragma once

#include "text/ByteSet.h"

#include <vector>

namespace qp {

// Byte-set split rule: a match may start at any byte. Empty pieces between separators are kept,
// a trailing separator gives no empty last piece, an empty input gives no pieces. With a limit
// above 0, at most that many pieces are returned and the rest of the input is discarded.
// An empty separator gives the whole input as one piece.
std::vector<ByteSet> splitBytes(ByteView input, ByteView separator, int limit = 0);

// Text split rule: as splitBytes, but on GBK text a match is looked for only at character
// starts, so a separator is never found on the trail byte of a two-byte character.
std::vector<ByteSet> splitText(ByteView text, ByteView separator, int limit = 0);
// The same pieces as views into `text`, which must outlive them: for parsers of long replies.
std::vector<ByteView> splitTextViews(ByteView text, ByteView separator, int limit = 0);

// Position of the first match of `needle` in GBK `text` at a character start, or npos.
std::size_t findText(ByteView text, ByteView needle, std::size_t from = 0);

} // namespace qp
