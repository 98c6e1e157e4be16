#pragma once

#include <QValidator>

namespace qp {

// What may be typed into an account name: digits, Latin letters and the six characters
// [ \ ] ^ _ ` (codes 91 to 96). Anything else, spaces and non-ASCII input included, is refused.
class AccountNameValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    static bool accepts(QChar character);

    State validate(QString& input, int& position) const override;
};

} // namespace qp
