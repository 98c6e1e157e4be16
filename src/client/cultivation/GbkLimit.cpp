#include "cultivation/GbkLimit.h"

#include "platform/Gbk.h"

#include <QLineEdit>
#include <QObject>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QValidator>
#include <algorithm>
#include <memory>

namespace qp {
namespace {

bool fits(const QString& text, int maxBytes) {
    return static_cast<qsizetype>(toGbk(text).size()) <= maxBytes;
}

// A line edit undoes an edit its validator finds invalid: the keystroke or paste is refused.
class GbkLengthValidator : public QValidator {
public:
    GbkLengthValidator(int maxBytes, QObject* parent) : QValidator(parent), m_maxBytes(maxBytes) {}

    State validate(QString& input, int& /*position*/) const override {
        return fits(input, m_maxBytes) ? Acceptable : Invalid;
    }

private:
    int m_maxBytes;
};

} // namespace

void GbkLimit::apply(QLineEdit* box, int maxBytes) {
    box->setValidator(new GbkLengthValidator(maxBytes, box));
}

void GbkLimit::apply(QTextEdit* box, int maxBytes) {
    // A text edit has no validator: an edit past the limit is put back right after it happened,
    // from the last text that fitted. Only the span the edit touched is rewritten, and as part of
    // the edit's own undo step, so that undo goes on past it.
    auto accepted = std::make_shared<QString>(box->document()->toRawText());
    QObject::connect(box, &QTextEdit::textChanged, box, [box, maxBytes, accepted] {
        QString now = box->document()->toRawText();
        if (fits(box->toPlainText(), maxBytes)) {
            *accepted = std::move(now);
            return;
        }
        const QString& before = *accepted;
        const qsizetype shorter = std::min(now.size(), before.size());
        qsizetype prefix = 0;
        while (prefix < shorter && now.at(prefix) == before.at(prefix)) {
            ++prefix;
        }
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && now.at(now.size() - 1 - suffix) == before.at(before.size() - 1 - suffix)) {
            ++suffix;
        }
        // Never between the halves of a surrogate pair.
        if (prefix > 0 && now.at(prefix - 1).isHighSurrogate()) {
            --prefix;
        }
        if (suffix > 0 && now.at(now.size() - suffix).isLowSurrogate()) {
            --suffix;
        }
        QTextCursor cursor(box->document());
        cursor.joinPreviousEditBlock();
        cursor.setPosition(static_cast<int>(prefix));
        cursor.setPosition(static_cast<int>(now.size() - suffix), QTextCursor::KeepAnchor);
        cursor.insertText(before.mid(prefix, before.size() - prefix - suffix));
        cursor.endEditBlock();
        box->setTextCursor(cursor);
    });
}

} // namespace qp
