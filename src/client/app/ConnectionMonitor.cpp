/*
 * Holds the connection state atomically, lets the dialog layer know when the line is back, and
 * signals every change. text turns a state into the words shown.
 */
#include "app/ConnectionMonitor.h"

#include "ui/Dialogs.h"

#include <QMetaObject>

namespace qp {

ConnectionMonitor::ConnectionMonitor(QObject* parent) : QObject(parent) {
    // Registering the enum lets `changed` carry it through queued connections to receivers on
    // other threads.
    qRegisterMetaType<qp::ConnectionMonitor::State>();
}

void ConnectionMonitor::set(State state, int retrySeconds) {
    m_state = state;
    if (state == State::Connected) {
        ui::networkRestored();
    }
    emit changed(state, retrySeconds);
}

QString ConnectionMonitor::text(State state, int retrySeconds) {
    switch (state) {
    case State::Connected:
        return QStringLiteral("灵脉畅通：已连接青萍世界");
    case State::Connecting:
        return QStringLiteral("灵脉重续中：正在连接青萍世界……");
    case State::Offline:
        break;
    }
    if (retrySeconds > 0) {
        return QStringLiteral("灵脉断绝：与青萍世界失去联系，%1 秒后再试").arg(retrySeconds);
    }
    return QStringLiteral("灵脉断绝：与青萍世界失去联系");
}

} // namespace qp
