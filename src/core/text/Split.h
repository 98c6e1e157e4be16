#pragma once

#include "text/ByteSet.h"

#include <initializer_list>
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

// A piece of GBK text and the separator that ends it: its index in the list the text was
// tokenized with, or -1 for the last piece.
struct TextToken {
    ByteView piece;
    int endedBy;
};
// One scan of GBK `text` for all of `separators` at once (at character starts; where two match
// at one place the first listed wins): the pieces between them, every one kept, including an
// empty last piece after a trailing separator. For parsers of long replies with nested
// separators, which would otherwise scan the text once per level; `text` must outlive the pieces.
std::vector<TextToken> tokenizeText(ByteView text, std::initializer_list<ByteView> separators);
// Position of the first match of `needle` in GBK `text` at a character start, or npos.
std::size_t findText(ByteView text, ByteView needle, std::size_t from = 0);

} // namespace qp
