/*
 * Validates names and links byte by byte over GBK text and folds names into a uniqueness key. Each
 * walker skips the trail byte after a lead byte above 0x80, so only real single-byte characters
 * are judged.
 */
#include "server/character/CharacterRules.h"

#include "text/Gbk.h"
#include "text/Number.h"

namespace qp::server::characterRules {
namespace {

// Calls `ascii` with every single-byte character of valid GBK text; false when it refuses one.
template <class Check> bool everyAsciiCharacter(ByteView text, Check ascii) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte > 0x80) {
            ++i; // a two-byte character: its trail byte may look like ASCII but is not
            continue;
        }
        if (!ascii(static_cast<char>(byte))) {
            return false;
        }
    }
    return true;
}

bool control(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// Only `text` is folded to lower case, so `prefix` must be passed in lower case.
bool startsWithNoCase(ByteView text, ByteView prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool validName(ByteView name) {
    if (name.empty() || !isValidGbk(name)) {
        return false;
    }
    // Counted in characters, not bytes: 16 two-byte characters (32 bytes) still pass.
    const std::size_t characters = gbkCharacterCount(name);
    if (characters > MAX_NAME_CHARACTERS) {
        return false;
    }
    return everyAsciiCharacter(name, [](char c) { return !control(c) && c != ' ' && c != '|' && c != '/'; });
}

ByteSet nameKey(ByteView name) {
    ByteSet key(name);
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto byte = static_cast<unsigned char>(key[i]);
        // Trail bytes are skipped, so only ASCII capitals change; "Li" and "LI" both become "li".
        if (byte > 0x80) {
            ++i;
        } else if (byte >= 'A' && byte <= 'Z') {
            key[i] = static_cast<char>(byte - 'A' + 'a');
        }
    }
    return key;
}

bool validLink(ByteView link) {
    if (link.size() > MAX_LINK_BYTES || !isValidGbk(link)) {
        return false;
    }
    const std::size_t scheme = startsWithNoCase(link, "http://") ? 7 : startsWithNoCase(link, "https://") ? 8 : 0;
    if (scheme == 0 || link.size() == scheme) {
        return false;
    }
    return everyAsciiCharacter(link, [](char c) { return !control(c) && c != ' ' && c != '|'; });
}

std::optional<int64_t> allocation(ByteView text) {
    // Six digits cap the value at 999999.
    if (!isDigits(text) || text.size() > 6) {
        return std::nullopt;
    }
    return toInt64(text);
}

} // namespace qp::server::characterRules
