/*
 * Runs a fixed-length timed progress. prepare sets the bar and resets the position, run starts a
 * one-second timer whose ticks add the step, and the first tick that reaches the total stops the
 * timer and emits completed().
 */
#include "cultivation/Meditation.h"

#include <QProgressBar>
#include <QTimer>
#include <algorithm>

namespace qp {

int Meditation::ticksToComplete(int total, int step) {
    if (step <= 0) {
        return 0;
    }
    // This is rounded-up division: a total of 30 at step 7 gives (30 + 6) / 7 = 5 ticks, and a
    // total of 0 still counts as one tick.
    return std::max(1, (total + step - 1) / step);
}

Meditation::Meditation(QProgressBar* bar, QObject* parent) : QObject(parent), m_bar(bar), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("meditation"));
    m_timer->setObjectName(QStringLiteral("meditationTimer"));
    connect(m_timer, &QTimer::timeout, this, &Meditation::tick);
}

void Meditation::prepare(int total, int step) {
    m_total = total;
    m_step = step;
    m_position = 0;
    m_bar->setRange(0, std::max(0, total));
    m_bar->setValue(0);
}

void Meditation::run() {
    m_timer->start(TICK_MS);
}

void Meditation::stop() {
    m_timer->stop();
}

bool Meditation::running() const {
    return m_timer->isActive();
}

void Meditation::tick() {
    m_position += m_step;
    // The position is a long long, so adding steps past the total stays exact. Clamping keeps the
    // bar inside its range, while the comparison below uses the unclipped count.
    m_bar->setValue(static_cast<int>(std::clamp<long long>(m_position, m_bar->minimum(), m_bar->maximum())));
    if (m_position >= m_total) {
        m_timer->stop();
        emit completed();
    }
}

} // namespace qp
