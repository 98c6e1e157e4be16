#pragma once

#include <functional>

namespace qp::ui {

// Runs `work` on the user-interface thread and returns when it has finished: directly when the
// caller is that thread, otherwise through a blocking hand-off to its event loop. Without an
// application object nothing can be shown and `work` is not run; the result is false then.
bool runOnUiThread(const std::function<void()>& work);

} // namespace qp::ui
