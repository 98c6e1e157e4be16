#include "app/UiBridge.h"

#include <QThread>
#include <condition_variable>
#include <mutex>

namespace qp {

struct UiBridge::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
};

namespace {

struct Call {
    std::function<void()> work;
    bool started = false;
    bool finished = false;
};

} // namespace

UiBridge::UiBridge(QObject* parent) : QObject(parent), m_state(std::make_shared<State>()) {}

UiBridge::~UiBridge() {
    close();
}

bool UiBridge::run(std::function<void()> work) {
    if (QThread::currentThread() == thread()) {
        if (isClosed()) {
            return false;
        }
        work();
        return true;
    }
    // The state and the call are shared with the queued event, so neither a closed bridge nor a
    // caller that has given up leaves the other side with a dangling reference.
    const std::shared_ptr<State> state = m_state;
    const auto call = std::make_shared<Call>(Call{std::move(work)});
    {
        std::lock_guard lock(state->mutex);
        if (state->closed) {
            return false;
        }
    }
    QMetaObject::invokeMethod(
        this,
        [state, call] {
            {
                std::lock_guard lock(state->mutex);
                if (state->closed) {
                    return;
                }
                call->started = true;
            }
            call->work();
            {
                std::lock_guard lock(state->mutex);
                call->finished = true;
            }
            state->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return call->finished || (state->closed && !call->started); });
    return call->finished;
}

void UiBridge::close() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
    }
    m_state->changed.notify_all();
}

bool UiBridge::isClosed() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->closed;
}

} // namespace qp
