/*
 * Sets a progress bar's range to 0..max(0, maximum) and clamps the value into it, so maximum -5
 * with value 3 shows 0 of 0.
 */
#include "ui/Progress.h"

#include <QProgressBar>
#include <algorithm>

namespace qp::ui {

void showProgress(QProgressBar& bar, int value, int maximum) {
    const int top = std::max(0, maximum);
    bar.setRange(0, top);
    bar.setValue(std::clamp(value, 0, top));
}

} // namespace qp::ui
