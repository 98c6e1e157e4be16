#include "platform/SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace qp {
namespace {

constexpr int CONNECT_WAIT_MS = 5000;
const QByteArray RAISE = "raise\n";

// The per-user runtime directory. Where the session has none (a plain console, a container),
// a private directory of this user's own under the temporary directory stands in for it, so
// that nothing warns about the missing one; one that another user made is not used.
QString runtimeDirectory() {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString own = QDir::tempPath() + QStringLiteral("/qingping-runtime-") + QString::number(::getuid());
        QDir().mkdir(own);
        const QFileInfo info(own);
        if (info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
            QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            return own;
        }
    }
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

// Socket and lock file names must be short and plain; the guard name is neither.
QString basePath(const QString& name) {
    const QString dir = runtimeDirectory();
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
