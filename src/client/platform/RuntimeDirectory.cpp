/*
 * Gives the process an XDG_RUNTIME_DIR when the session has none, by making a private folder and
 * setting the variable only once that folder is a real directory owned by this user.
 */
#include "platform/RuntimeDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace qp {

bool RuntimeDirectory::provide(const QString& fallback) {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        return true;
    }
    const QString own = fallback.isEmpty()
                            ? QDir::tempPath() + QStringLiteral("/qingping-runtime-") + QString::number(::getuid())
                            : fallback;
    // The result is ignored: a folder that already exists is judged by the checks below just like
    // a new one.
    QDir().mkdir(own);
    const QFileInfo info(own);
    if (!info.isDir() || info.isSymLink() || info.ownerId() != ::getuid() ||
        !QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        return false;
    }
    return qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
}

} // namespace qp
