#include "cultivation/GbkLimit.h"

#include "platform/Gbk.h"

#include <QLineEdit>
#include <QObject>
#include <QTextCursor>
#include <QTextEdit>

namespace qp {
namespace {

// The longest start of `text` whose GBK form has at most `maxBytes` bytes.
QString cut(const QString& text, int maxBytes) {
    QString kept = text;
    while (!kept.isEmpty() && static_cast<int>(toGbk(kept).size()) > maxBytes) {
        kept.chop(kept.size() > 1 && kept.at(kept.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return kept;
}

} // namespace

void GbkLimit::apply(QLineEdit* box, int maxBytes) {
    QObject::connect(box, &QLineEdit::textChanged, box, [box, maxBytes](const QString& text) {
        if (static_cast<int>(toGbk(text).size()) > maxBytes) {
            box->setText(cut(text, maxBytes));
        }
    });
}

void GbkLimit::apply(QTextEdit* box, int maxBytes) {
    QObject::connect(box, &QTextEdit::textChanged, box, [box, maxBytes] {
        const QString text = box->toPlainText();
        if (static_cast<int>(toGbk(text).size()) > maxBytes) {
            box->setPlainText(cut(text, maxBytes));
            box->moveCursor(QTextCursor::End);
        }
    });
}

} // namespace qp
