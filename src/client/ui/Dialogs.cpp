#include "ui/Dialogs.h"

#include "ui/RecordingDialogs.h"

#include <atomic>

namespace qp::ui {
namespace {

std::atomic<Dialogs*> g_installed{nullptr};

} // namespace

Dialogs& Dialogs::current() {
    if (Dialogs* d = g_installed.load()) {
        return *d;
    }
    // Nothing installed (a test that does not care): record silently instead of blocking.
    static RecordingDialogs fallback;
    return fallback;
}

void Dialogs::install(Dialogs* dialogs) { g_installed.store(dialogs); }

} // namespace qp::ui

namespace qp::ui {
namespace {

std::atomic<bool> g_networkFailureTold{false};

} // namespace

void promptNetworkFailure() {
    if (g_networkFailureTold.exchange(true)) {
        return;
    }
    prompt(NETWORK_FAILURE);
}

void networkRestored() {
    g_networkFailureTold = false;
}

} // namespace qp::ui
