#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace qp {

// Runs work on the user-interface thread for other threads and waits until it is done: the
// blocking hand-off through which reply handlers and MainWindow::post reach the widgets, so
// that handlers run one at a time, in order, and a modal window holds back later ones.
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

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace qp
