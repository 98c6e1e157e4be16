#pragma once

#include "text/ByteSet.h"

#include <QString>

namespace qp {

// GBK byte sets <-> Qt strings; the one bridge between wire texts and what widgets show.
QString fromGbk(ByteView gbk);
ByteSet toGbk(const QString& text);
// True when GBK holds every character of `text` (toGbk gives it back unchanged); characters it
// cannot hold would all become the same '?'.
bool fitsGbk(const QString& text);
// How a window refuses a text that does not fit GBK, naming the text: "密码" gives
// "密码中含有无法识别的字符！请只使用中文、字母、数字和常用符号！".
QString notGbkMessage(const QString& what);

} // namespace qp
