#pragma once

#include <string>
#include <string_view>

namespace qp {

// A byte set: a length and bytes, NULs allowed. Texts on the wire and on disk are GBK byte sets
// without terminator; std::string gives us value semantics and cheap views.
using ByteSet = std::string;
using ByteView = std::string_view;

// The bytes up to (not including) the first NUL: how a byte set is read "as text".
inline ByteView untilNul(ByteView bytes) {
    const auto nul = bytes.find('\0');
    return nul == ByteView::npos ? bytes : bytes.substr(0, nul);
}

} // namespace qp
