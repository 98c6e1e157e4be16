#pragma once

namespace qp {

// The map window's numbered actions, which other windows and reply handlers ask the map window
// to carry out on the user-interface thread.
enum MapAction : int {
    OpenItemPanel = 1,
    ShowNoBuildingHere = 2,
    BuildAreaGrid = 3,
    RequestNearby = 4,
    OpenConsentDialog = 5,
    OpenTradeWindow = 6,
};

// What the map window offers: run an action of a kind. Call it on the user-interface thread
// (through ClientContext::ui from elsewhere); it returns when the action has finished, so an
// action that opens a modal window returns when the player has closed it.
class MapActionTarget {
public:
    virtual ~MapActionTarget() = default;
    virtual void runMapAction(int kind) = 0;
};

} // namespace qp
