/*
 * Checks account names, passwords and e-mail addresses against length and character rules, and
 * builds the case-folded key used to compare names or addresses. Passwords and e-mail addresses
 * share validText's GBK check, while names use their own ASCII alphabet.
 */
#include "server/account/AccountRules.h"

#include "text/Gbk.h"
#include "text/Split.h"

namespace qp::server::accountRules {
namespace {

bool validText(ByteView text, std::size_t maxBytes) {
    // Text is rejected when it is empty, longer than `maxBytes`, contains a NUL, or is not valid
    // GBK.
    return !text.empty() && text.size() <= maxBytes && text.find('\0') == ByteView::npos && isValidGbk(text);
}

} // namespace

bool validName(ByteView name) {
    if (name.empty() || name.size() > MAX_NAME_BYTES) {
        return false;
    }
    for (const char ch : name) {
        const bool digit = ch >= '0' && ch <= '9';
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        const bool mark = ch >= 91 && ch <= 96;
        if (!digit && !letter && !mark) {
            return false;
        }
    }
    return true;
}

bool validPassword(ByteView password) {
    return validText(password, MAX_PASSWORD_BYTES);
}

bool validEmail(ByteView email) {
    // findText looks only at character starts, so an '@' or '.' that is the trail byte of a
    // double-byte character does not count.
    return validText(email, MAX_EMAIL_BYTES) && findText(email, "@") != ByteView::npos &&
           findText(email, ".") != ByteView::npos;
}

ByteSet caseKey(ByteView text) {
    ByteSet key(text);
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        // For example, in the bytes 0x81 0x41 the 0x41 is a trail byte and keeps its case, while a
        // lone 'A' becomes 'a'.
        if (c >= 0x81 && c <= 0xFE) {
            ++i; // a lead byte: the next byte belongs to the same character
        } else if (c >= 'A' && c <= 'Z') {
            key[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

} // namespace qp::server::accountRules
