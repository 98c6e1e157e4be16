#pragma once

#include "scenes/Scene.h"

#include <QList>
#include <memory>

namespace qp {
class ClientContext;
}

namespace qp::scenes {

// Every scene the screenshots show, in the order a player meets them. The windows work with
// `context`, which must outlive them and talks to no server.
QList<Scene> allScenes(ClientContext& context);

// The main window in the game (1280 × 720, shown) with its six panels open and filled: a place
// with its actions, or its area grid with `areas`; players nearby, chat lines. The panels are
// windows of their own, found through the context's window registry.
std::unique_ptr<QWidget> gameScreen(ClientContext& context, bool areas);

} // namespace qp::scenes
