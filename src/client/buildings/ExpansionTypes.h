#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace qp {

// The kinds of annex a building can be extended with, as the expansion-type list shows them:
// the number before "、" is the kind's code.
class ExpansionTypes {
public:
    ExpansionTypes() = delete;

    // "1、买卖" to "20、阵台", in code order.
    static const QStringList& entries();
    // The leading number of an entry (the number rule): 「20」 for 「20、阵台」, 0 for none.
    static int32_t codeOf(const QString& entry);
};

} // namespace qp
