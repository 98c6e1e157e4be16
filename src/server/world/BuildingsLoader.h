#pragma once

#include "server/world/World.h"

#include <toml++/toml.h>

#include <array>
#include <string_view>

// The building sections of the world file: [buildings], [[building_sites]] and [[annexes]].
namespace qp::server::worldLoader {

class Reader;

inline constexpr std::array<std::string_view, 3> BUILDING_KEYS = {"buildings", "building_sites", "annexes"};

// Fills world.construction (after the places and the items). Every place that offers "建造" is a
// building site and every site offers it; core materials are building materials (type 1); the
// items annexes need are item kinds; no place key of the file is a plain number (buildings
// take those).
void readBuildings(Reader& reader, const toml::table& root, World& world);

} // namespace qp::server::worldLoader
