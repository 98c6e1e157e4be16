#pragma once

#include <QObject>
#include <atomic>

namespace qp {

// What the player is told about the line to the game server: connected, connecting (a try is
// under way) or offline (waiting for the next try, `retrySeconds` from now, or for the player's
// next request before logging in). Set from any thread; `changed` reaches receivers on their own
// threads, so the information bar shows it even while a box holds the replies back.
class ConnectionMonitor : public QObject {
    Q_OBJECT

public:
    enum class State { Connected, Connecting, Offline };

    explicit ConnectionMonitor(QObject* parent = nullptr);

    void set(State state, int retrySeconds = 0);
    State state() const { return m_state.load(); }

    // The words shown for a state, in the game's own tone.
    static QString text(State state, int retrySeconds);

signals:
    void changed(qp::ConnectionMonitor::State state, int retrySeconds);

private:
    std::atomic<State> m_state{State::Offline};
};

} // namespace qp
