#pragma once

#include "text/ByteSet.h"

#include <cstdint>

namespace qp::server {
struct ServerContext;
}

// Lines the game itself says to one player in the chat log: where a thing grows, what a refused
// request lacked, how much cultivation a step still needs. Where a reply can only refuse with a
// fixed text, the line beside it names what is missing.
namespace qp::server::notices {

// The line as the chat log shows it: the guide's tag, then `text` (GBK, no markup of its own).
ByteSet line(ByteView text);

// Pushes the line (DF0002 "02") to the player, if they are in the world. Server thread only.
void tell(ServerContext& ctx, int64_t playerId, ByteView text);

} // namespace qp::server::notices
