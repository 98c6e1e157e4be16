#pragma once

#include "scenes/Scene.h"

#include <QList>

namespace qp {
class ClientContext;
}

namespace qp::scenes {

// The technique and great-dao windows: the techniques form with filled and empty slots, the
// equip dialog, the creation and its meditation, the improvement and its breakthrough, the
// great-dao grid, its creation and its improvement.
QList<Scene> cultivationScenes(ClientContext& context);

} // namespace qp::scenes
