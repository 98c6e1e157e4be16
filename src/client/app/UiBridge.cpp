#include "app/UiBridge.h"

#include "ui/ReplyGate.h"

#include <QThread>
#include <condition_variable>
#include <mutex>

namespace qp {

struct UiBridge::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
};

struct UiBridge::Call {
    std::shared_ptr<State> state;
    std::function<void()> work;
    bool started = false;
    bool finished = false;

    // Runs the work unless the bridge was closed first, and tells the waiting caller.
    void runNow() {
        {
            std::lock_guard lock(state->mutex);
            if (state->closed) {
                return;
            }
            started = true;
        }
        work();
        {
            std::lock_guard lock(state->mutex);
            finished = true;
        }
        state->changed.notify_all();
    }
};

UiBridge::UiBridge(QObject* parent) : QObject(parent), m_state(std::make_shared<State>()) {
    connect(&ui::ReplyGate::instance(), &ui::ReplyGate::released, this, &UiBridge::runWaiting, Qt::QueuedConnection);
}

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
    const auto call = std::make_shared<Call>(Call{state, std::move(work)});
    {
        std::lock_guard lock(state->mutex);
        if (state->closed) {
            return false;
        }
    }
    QMetaObject::invokeMethod(this, [this, call] { deliver(call); }, Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return call->finished || (state->closed && !call->started); });
    return call->finished;
}

// A call waits behind an open box and behind the calls that are already waiting, so that what
// arrives keeps its order.
void UiBridge::deliver(std::shared_ptr<Call> call) {
    if (ui::ReplyGate::isHeld() || !m_waiting.empty()) {
        m_waiting.push_back(std::move(call));
        return;
    }
    call->runNow();
}

void UiBridge::runWaiting() {
    while (!ui::ReplyGate::isHeld() && !m_waiting.empty()) {
        const std::shared_ptr<Call> call = std::move(m_waiting.front());
        m_waiting.pop_front();
        call->runNow();
    }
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
