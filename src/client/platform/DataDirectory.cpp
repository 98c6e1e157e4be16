#include "platform/DataDirectory.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace qp {

QString DataDirectory::prepare(const QString& runDirectory) {
    if (!runDirectory.startsWith(QStringLiteral("/usr/"))) {
        const QString beside = runDirectory + QStringLiteral("/Data");
        QDir().mkdir(beside);
        if (isWritable(beside)) {
            return beside;
        }
    }
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (perUser.isEmpty() || !QDir().mkpath(perUser)) {
        return {};
    }
    return perUser;
}

// Permission bits say little for some users and file systems; creating a file says it all.
bool DataDirectory::isWritable(const QString& directory) {
    if (!QDir(directory).exists()) {
        return false;
    }
    QTemporaryFile probe(directory + QStringLiteral("/.probe-XXXXXX"));
    return probe.open();
}

} // namespace qp
