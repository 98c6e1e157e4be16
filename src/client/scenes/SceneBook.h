#pragma once

#include "scenes/Scene.h"

#include <QList>

namespace qp {
class ClientContext;
}

namespace qp::scenes {

// Every scene the screenshots show, in the order a player meets them. The windows work with
// `context`, which must outlive them and talks to no server.
QList<Scene> allScenes(ClientContext& context);

} // namespace qp::scenes
