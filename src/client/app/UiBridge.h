#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <memory>

namespace qp {

// Runs work on the user-interface thread for other threads and waits until it is done: the
// blocking hand-off through which reply handlers and MainWindow::post reach the widgets, so
// that handlers run one at a time, in order, and a modal window holds back later ones.
//
// While the player has a box open (ui::ReplyGate is held), work that arrives waits in the
// bridge and runs in its order after the last box has closed: a reply never runs inside a box,
// so it cannot close a window under the box that window opened.
//
// Unlike a plain blocking queued call it can be closed: at shutdown the user-interface thread
// closes the bridge before it waits for the connection's threads, which releases a thread that
// is waiting here (its work is dropped) instead of waiting for each other for ever.
class UiBridge : public QObject {
    Q_OBJECT

public:
    // Create it on the user-interface thread.
    explicit UiBridge(QObject* parent = nullptr);
    ~UiBridge() override;

    // Runs `work` on the bridge's thread and returns when it has finished; on that thread itself
    // it runs at once. False when the bridge is closed and the work did not run. Work that has
    // started always finishes before its caller goes on.
    bool run(std::function<void()> work);

    // Refuses new work and releases every caller whose work has not started. Any thread.
    void close();
    bool isClosed() const;

    // Calls that arrived while a box was open and have not run yet (user-interface thread).
    std::size_t waiting() const { return m_waiting.size(); }

    struct State;
    struct Call;

private:
    void deliver(std::shared_ptr<Call> call);
    void runWaiting();

    std::shared_ptr<State> m_state;
    std::deque<std::shared_ptr<Call>> m_waiting; // user-interface thread only
};

} // namespace qp
