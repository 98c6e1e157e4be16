#include "ui/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <mutex>

namespace qp::ui {
namespace {

std::mutex g_handOffMutex;
UiHandOff g_handOff;

} // namespace

void setUiHandOff(UiHandOff handOff) {
    std::lock_guard lock(g_handOffMutex);
    g_handOff = std::move(handOff);
}

bool runOnUiThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return false;
    }
    if (QThread::currentThread() == app->thread()) {
        work();
        return true;
    }
    UiHandOff handOff;
    {
        std::lock_guard lock(g_handOffMutex);
        handOff = g_handOff;
    }
    if (handOff) {
        return handOff(work);
    }
    // If the application goes away before the call is delivered, Qt releases the waiting
    // caller when it discards the pending call.
    return QMetaObject::invokeMethod(
        app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

} // namespace qp::ui
