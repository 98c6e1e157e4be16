#pragma once

#include "protocol/RoutingTable.h"

namespace qp {

class SessionState;

// The client's routing tables for DF0001 replies and DF0002 pushes, all in one place.
RoutingTable gameRoutes(SessionState& session);

} // namespace qp
