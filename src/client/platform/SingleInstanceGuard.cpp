#include "platform/SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace qp {
namespace {

constexpr int CONNECT_WAIT_MS = 5000;
const QByteArray RAISE = "raise\n";

// Socket and lock file names must be short and plain; the guard name is neither.
QString basePath(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
    }
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return dir + QStringLiteral("/qingping-") + QString::fromLatin1(digest);
}

} // namespace

const QString SingleInstanceGuard::CLIENT_GUARD_NAME =
    QStringLiteral("^&$%^&TIUHUHUHFJKHSKF^&%^%%$^SAKDNHSAJKHFSA^%R^&ASYFASHFJSAFT^&SAF^&AS");

SingleInstanceGuard::SingleInstanceGuard(const QString& name, QObject* parent)
    : QObject(parent), m_lockPath(basePath(name) + QStringLiteral(".lock")),
      m_serverPath(basePath(name) + QStringLiteral(".socket")) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(RAISE.trimmed())) {
                    emit raiseRequested();
                }
            });
        }
    });
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::acquire() {
    auto lock = std::make_unique<QLockFile>(m_lockPath);
    lock->setStaleLockTime(0); // a lock left by a copy that died is recognised by its process id
    if (!lock->tryLock(0)) {
        return false;
    }
    m_lock = std::move(lock);
    // A socket file left behind by a copy that died would make listen fail.
    QLocalServer::removeServer(m_serverPath);
    if (!m_server.listen(m_serverPath)) {
        // This copy still holds the guard; a later copy only cannot bring it to the front.
        qWarning("A later copy of the client cannot reach this one (%s): %s", qUtf8Printable(m_serverPath),
                 qUtf8Printable(m_server.errorString()));
    }
    return true;
}

bool SingleInstanceGuard::isReachable() const {
    return m_server.isListening();
}

bool SingleInstanceGuard::notifyFirstCopy() {
    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    if (!socket.waitForConnected(CONNECT_WAIT_MS)) {
        return false;
    }
    socket.write(RAISE);
    const bool written = socket.waitForBytesWritten(CONNECT_WAIT_MS);
    socket.disconnectFromServer();
    return written;
}

} // namespace qp
