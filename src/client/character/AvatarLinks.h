#pragma once

#include <QString>

namespace qp {

struct ServerEndpoint;

// The default avatar of a sex ("男性", anything else the female one), on the picture host that
// runs beside the game server: http://ADDRESS:PORT+1/avatars/male.png and .../female.png.
QString defaultAvatarLink(const ServerEndpoint& server, const QString& sex);

} // namespace qp
