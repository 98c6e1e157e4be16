#pragma once

#include "server/world/WorldReader.h"

#include <array>
#include <string_view>

// The numbers of techniques and great daos in the world file: [meditation], [techniques] and
// [great_daos].
namespace qp::server::worldLoader {

inline constexpr std::array<std::string_view, 3> CULTIVATION_KEYS = {"meditation", "techniques", "great_daos"};

// Fills world.cultivationRules (after the realms and the items: it names both); throws the
// reader's error at the first wrong value.
void readCultivationRules(Reader& r, const toml::table& root, World& world);

} // namespace qp::server::worldLoader
