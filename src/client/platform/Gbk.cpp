/*
 * Bridges GBK bytes and Qt strings through the text library: decoding goes straight to UTF-16,
 * encoding goes through UTF-8, and fitsGbk tests a text by a round trip.
 */
#include "platform/Gbk.h"

#include "text/Gbk.h"

#include <algorithm>

namespace qp {

QString fromGbk(ByteView gbk) {
    // ASCII (ids, numbers, codes) reads the same in GBK: no conversion needed.
    if (std::all_of(gbk.begin(), gbk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
    }
    // GBK spends one or two bytes on each character, so the byte count bounds the UTF-16 length;
    // the string is then cut to what gbkToUtf16 reports.
    QString text(static_cast<qsizetype>(gbk.size()), Qt::Uninitialized);
    text.resize(static_cast<qsizetype>(gbkToUtf16(gbk, reinterpret_cast<char16_t*>(text.data()))));
    return text;
}

ByteSet toGbk(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return utf8ToGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

bool fitsGbk(const QString& text) {
    return fromGbk(toGbk(text)) == text;
}

QString notGbkMessage(const QString& what) {
    return what + QStringLiteral("中含有无法识别的字符！请只使用中文、字母、数字和常用符号！");
}

} // namespace qp
