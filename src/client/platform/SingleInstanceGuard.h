#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace qp {

// Makes sure only one copy of the client runs for this user. The first copy holds a lock file
// and listens on a local socket, both in the per-user runtime directory and named after the
// guard name; a later copy finds the lock taken and asks the first one, through the socket, to
// bring its window to the front.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    // The client's own guard name.
    static const QString CLIENT_GUARD_NAME;

    explicit SingleInstanceGuard(const QString& name, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when no other copy holds the guard; this copy then holds it until it ends. When its
    // socket cannot be opened (said in a warning), it holds the guard all the same: later copies
    // still refuse to run, they only cannot bring this one to the front.
    bool acquire();
    // This copy holds the guard and later copies can reach it.
    bool isReachable() const;
    // From a later copy: ask the copy holding the guard to come to the front. False when it
    // could not be reached.
    bool notifyFirstCopy();

signals:
    // In the copy holding the guard: a later copy was started.
    void raiseRequested();

private:
    QString m_lockPath;
    QString m_serverPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace qp
