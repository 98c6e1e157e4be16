#pragma once

#include "server/world/World.h"

#include <toml++/toml.h>

#include <array>
#include <string_view>

// The item sections of the world file: [backpack], [gathering], [[item_attributes]], [[items]]
// and [[resources]].
namespace qp::server::worldLoader {

class Reader;

// The root keys these sections use.
inline constexpr std::array<std::string_view, 5> ITEM_KEYS = {"backpack", "gathering", "item_attributes", "items",
                                                              "resources"};

// Fills world.items; throws the reader's error at the first wrong value.
void readItems(Reader& reader, const toml::table& root, World& world);

} // namespace qp::server::worldLoader
