#pragma once

#include "text/ByteSet.h"

#include <cstddef>

// What the server accepts as account name, password and e-mail address.
namespace qp::server::accountRules {

inline constexpr std::size_t MAX_NAME_BYTES = 32;
inline constexpr std::size_t MAX_PASSWORD_BYTES = 128;
inline constexpr std::size_t MAX_EMAIL_BYTES = 128;

// The client's account-name alphabet: digits, Latin letters and [ \ ] ^ _ `.
bool validName(ByteView name);
// Non-empty GBK text without NUL.
bool validPassword(ByteView password);
// GBK text that contains an at sign and a full stop (as characters, never as trail bytes).
bool validEmail(ByteView email);

// The form two names or e-mail addresses are compared in for uniqueness: ASCII letters in lower
// case; GBK double-byte characters (whose trail byte may look like a letter) are kept as they are.
ByteSet caseKey(ByteView text);

} // namespace qp::server::accountRules
