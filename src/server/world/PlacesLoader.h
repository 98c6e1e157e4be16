#pragma once

#include "server/world/WorldReader.h"

// The places of the world file ([[places]]) and flight between regions ([flight]).
namespace qp::server::worldLoader {

// Reads [[places]] and [flight] into `world` (after [start] and [[realms]]). Without any
// [[places]] the world has the start place alone, with no actions. Checks that every key a place
// names (leave, areas, flight destinations, the start) is a place of the file.
void readPlaces(Reader& r, const toml::table& root, World& world);

} // namespace qp::server::worldLoader
