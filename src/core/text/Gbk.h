#pragma once

#include "text/ByteSet.h"

#include <string>

namespace qp {

// GBK <-> UTF-8 through iconv. Bytes that are not valid GBK become U+FFFD; characters GBK
// cannot hold become '?'. Both directions are safe on any input.
std::string gbkToUtf8(ByteView gbk);
ByteSet utf8ToGbk(std::string_view utf8);

// GBK -> UTF-16 into `out`, which must hold gbk.size() units (no GBK character takes more than
// one unit per byte); returns how many were written. The same characters and replacements as
// gbkToUtf8, from a table built once through iconv: for parsers of long replies, where a
// conversion call per field would cost more than the parsing.
std::size_t gbkToUtf16(ByteView gbk, char16_t* out);

// True when every byte sequence of `bytes` is a GBK character (ASCII or a valid pair).
bool isValidGbk(ByteView bytes);

// How many characters GBK text holds: an ASCII byte is one, a lead byte and its trail are one.
std::size_t gbkCharacterCount(ByteView gbk);

// Shorthand for GBK literals written in UTF-8 source: gbk("提示：").
inline ByteSet gbk(std::string_view utf8) { return utf8ToGbk(utf8); }

} // namespace qp
