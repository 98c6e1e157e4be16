#pragma once

#include <functional>

namespace qp::ui {

// How work reaches the user-interface thread from another thread and waits there: returns
// false when the work did not run. The running client installs its closable hand-off, so that
// a thread waiting here is released at shutdown.
using UiHandOff = std::function<bool(std::function<void()>)>;
void setUiHandOff(UiHandOff handOff);

// Runs `work` on the user-interface thread and returns when it has finished: directly when the
// caller is that thread, otherwise through the installed hand-off or, with none installed, a
// blocking call into the application's event loop. Without an application object nothing can
// be shown and `work` is not run; the result is false then.
bool runOnUiThread(const std::function<void()>& work);

} // namespace qp::ui
