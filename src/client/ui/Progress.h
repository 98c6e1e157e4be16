#pragma once

class QProgressBar;

namespace qp::ui {

// A bar that agrees with its "value/maximum" label: from 0 to `maximum` (none below 0) at
// `value`, held inside that range. A bar whose range left the value out would keep showing
// its old position.
void showProgress(QProgressBar& bar, int value, int maximum);

} // namespace qp::ui
