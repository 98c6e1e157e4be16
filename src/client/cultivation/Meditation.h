#pragma once

#include <QObject>

class QProgressBar;
class QTimer;

namespace qp {

// The timed meditation of creations and breakthroughs: the server fixed the total and the step
// in advance; a one-second timer adds the step to a bar, and the meditation completes on the
// first tick at which the position reaches the total (so 30 at 7 per second completes on the
// fifth tick). The bar is clipped at its maximum; the count decides either way.
class Meditation : public QObject {
    Q_OBJECT
public:
    static constexpr int TICK_MS = 1000;

    // The ticks a meditation of `total` at `step` per tick takes: total / step rounded up, at
    // least one; 0 when the step is 0 or less (it never completes).
    static int ticksToComplete(int total, int step);

    Meditation(QProgressBar* bar, QObject* parent);

    // Bar minimum 0, position 0, maximum `total`; the timer does not start.
    void prepare(int total, int step);
    // Starts (or restarts) the timer on the bar as it stands.
    void run();
    void stop();
    bool running() const;

    // One tick: position + step; completion stops the timer and emits completed().
    void tick();

signals:
    void completed();

private:
    QProgressBar* m_bar;
    QTimer* m_timer;
    int m_total = 0;
    int m_step = 0;
    long long m_position = 0;
};

} // namespace qp
