/*
 * Fills a drop-down with the counts 1 up to a capped limit.
 */
#include "ui/CountChoice.h"

#include <QComboBox>
#include <algorithm>

namespace qp::ui {

void fillCountChoice(QComboBox& choice, int count) {
    choice.clear();
    // A count of 12000 shows 9999 items; -3 shows none.
    const int shown = std::clamp(count, 0, MAX_COUNT_CHOICES);
    for (int n = 1; n <= shown; ++n) {
        choice.addItem(QString::number(n), n);
    }
    choice.setCurrentIndex(-1);
}

} // namespace qp::ui
