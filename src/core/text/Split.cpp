/*
 * Splits byte text on a separator, tokenizes GBK text on several separators in one pass, and finds
 * a needle at GBK character starts. The three split functions share one template that differs only
 * by piece type and GBK flag. tokenizeText and findText run their own scans. Every GBK-aware scan
 * steps two bytes over any byte at or above 0x80, so a match can only begin at a lead or
 * single-byte character.
 */
#include "text/Split.h"

#include <algorithm>
#include <cstring>

namespace qp {
namespace {

// Shared scan for both rules and both kinds of piece; `gbkAware` skips the trail byte of every
// two-byte character.
template <typename Piece> std::vector<Piece> split(ByteView input, ByteView separator, int limit, bool gbkAware) {
    std::vector<Piece> pieces;
    if (input.empty()) {
        return pieces;
    }
    if (separator.empty()) {
        pieces.emplace_back(input);
        return pieces;
    }
    // The limit is checked after each piece is added, and a limit of 0 or below never stops the
    // scan. For example, "a,b,c" split on "," with limit 2 gives "a" and "b", and "c" is dropped.
    const auto reached = [&] { return limit > 0 && pieces.size() >= static_cast<std::size_t>(limit); };
    std::size_t pieceStart = 0;
    std::size_t pos = 0;
    while (pos + separator.size() <= input.size()) {
        // Comparing the first byte before memcmp cheaply skips most positions.
        if (input[pos] == separator[0] && std::memcmp(input.data() + pos, separator.data(), separator.size()) == 0) {
            pieces.emplace_back(input.substr(pieceStart, pos - pieceStart));
            if (reached()) {
                return pieces;
            }
            pos += separator.size();
            pieceStart = pos;
        } else if (gbkAware && static_cast<unsigned char>(input[pos]) >= 0x80) {
            // A lead byte and its trail byte are stepped over together, so a trail byte that
            // equals the separator's first byte never starts a match.
            pos += 2;
        } else {
            ++pos;
        }
    }
    // After a trailing separator, pieceStart equals the input size, so "a,b," gives only "a" and
    // "b".
    if (pieceStart < input.size() && !reached()) {
        pieces.emplace_back(input.substr(pieceStart));
    }
    return pieces;
}

} // namespace

std::vector<ByteSet> splitBytes(ByteView input, ByteView separator, int limit) {
    return split<ByteSet>(input, separator, limit, false);
}

std::vector<ByteSet> splitText(ByteView text, ByteView separator, int limit) {
    return split<ByteSet>(text, separator, limit, true);
}

std::vector<ByteView> splitTextViews(ByteView text, ByteView separator, int limit) {
    return split<ByteView>(text, separator, limit, true);
}

std::vector<TextToken> tokenizeText(ByteView text, std::initializer_list<ByteView> separators) {
    std::vector<TextToken> tokens;
    tokens.reserve(text.size() / 8 + 1);
    std::size_t pieceStart = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        int found = -1;
        std::size_t length = 0;
        int index = 0;
        for (const ByteView separator : separators) {
            // Empty separators never match. The loop breaks on the first listed separator that
            // matches, so earlier entries take precedence at a shared position.
            if (!separator.empty() && text[pos] == separator[0] && text.size() - pos >= separator.size() &&
                std::memcmp(text.data() + pos, separator.data(), separator.size()) == 0) {
                found = index;
                length = separator.size();
                break;
            }
            ++index;
        }
        if (found >= 0) {
            // The token records the index of the separator that ended it.
            tokens.push_back({text.substr(pieceStart, pos - pieceStart), found});
            pos += length;
            pieceStart = pos;
        } else {
            pos += static_cast<unsigned char>(text[pos]) >= 0x80 ? 2 : 1;
        }
    }
    // A last token is always added, with -1. A trailing separator therefore yields an empty last
    // piece, and empty text yields one empty token.
    tokens.push_back({text.substr(std::min(pieceStart, text.size())), -1});
    return tokens;
}

std::size_t findText(ByteView text, ByteView needle, std::size_t from) {
    if (needle.empty()) {
        // An empty needle matches at `from` itself, provided that lies within the text or at its
        // end.
        return from <= text.size() ? from : ByteView::npos;
    }
    std::size_t pos = from;
    while (pos + needle.size() <= text.size()) {
        if (std::memcmp(text.data() + pos, needle.data(), needle.size()) == 0) {
            return pos;
        }
        // Character starts are counted from `from`, so `from` should itself be a character start.
        pos += static_cast<unsigned char>(text[pos]) >= 0x80 ? 2 : 1;
    }
    return ByteView::npos;
}

} // namespace qp
