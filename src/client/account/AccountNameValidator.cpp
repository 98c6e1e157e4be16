/*
 * Checks account names one character at a time: validate returns Invalid at the first character
 * that accepts refuses, and otherwise returns Acceptable, so empty input is Acceptable.
 */
#include "account/AccountNameValidator.h"

namespace qp {

bool AccountNameValidator::accepts(QChar character) {
    const char16_t c = character.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 91 && c <= 96);
}

QValidator::State AccountNameValidator::validate(QString& input, int&) const {
    for (const QChar character : input) {
        if (!accepts(character)) {
            return Invalid;
        }
    }
    return Acceptable;
}

} // namespace qp
