#pragma once

#include "server/world/World.h"

#include <optional>
#include <string>
#include <string_view>

// Reads the world file (TOML) and checks every value. An error names the file, the line and the
// field: "world.toml:31: races[2].innate.mind: a whole number from 0 to 100 is needed".
namespace qp::server::worldLoader {

// `fileName` only names the text in errors.
std::optional<World> parse(std::string_view text, const std::string& fileName, std::string& error);
std::optional<World> loadFile(const std::string& path, std::string& error);
// The world file the server was built with (src/server/data/world.toml).
std::optional<World> builtIn(std::string& error);

} // namespace qp::server::worldLoader
