/*
 * Turns a server endpoint and a sex text into a picture link; only the exact text "男性" picks
 * male.png.
 */
#include "character/AvatarLinks.h"

#include "app/SessionState.h"

namespace qp {

QString defaultAvatarLink(const ServerEndpoint& server, const QString& sex) {
    const QString file = sex == QStringLiteral("男性") ? QStringLiteral("male.png") : QStringLiteral("female.png");
    return QStringLiteral("http://%1:%2/avatars/%3")
        .arg(QString::fromStdString(server.address))
        .arg(server.port + 1)
        .arg(file);
}

} // namespace qp
