#pragma once

#include "scenes/Scene.h"

#include <QList>

namespace qp::scenes {

// Every scene the screenshots show, in the order a player meets them.
QList<Scene> allScenes();

} // namespace qp::scenes
