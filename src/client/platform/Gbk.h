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

} // namespace qp
