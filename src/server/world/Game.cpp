/*
 * Builds the running game state from a loaded World. Game::start loads the world, starts the
 * picture host and works out the base URL for picture links, then constructs the Game and hands it
 * the host. The constructor gives the world's construction rules to a shared BuildingBook and
 * installs it as world.morePlaces. The resource lookups merge the world file's resources with
 * those the BuildingBook reports, and presenceDue keeps a timestamp per player.
 */
#include "server/world/Game.h"

#include "server/network/ServerConfig.h"
#include "server/world/WorldLoader.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace qp::server {

Game::Game(World world, std::string pictureBaseUrl, std::function<std::chrono::steady_clock::time_point()> clock)
    : m_world(std::move(world)), m_pictureBaseUrl(std::move(pictureBaseUrl)), m_gatherings(clock), m_meditations(clock),
      m_buildings(std::make_shared<BuildingBook>(m_world.construction)) {
    m_world.morePlaces = m_buildings;
    while (!m_pictureBaseUrl.empty() && m_pictureBaseUrl.back() == '/') {
        m_pictureBaseUrl.pop_back();
    }
}

std::unique_ptr<Game> Game::start(const ServerConfig& config, std::string& error) {
    auto world =
        config.worldFile.empty() ? worldLoader::builtIn(error) : worldLoader::loadFile(config.worldFile, error);
    if (!world) {
        return nullptr;
    }
    auto pictures = std::make_unique<PictureHost>(config.pictureDirectory);
    // An explicit httpPort wins. Otherwise the picture port is the game port + 1 (7000 gives
    // 7001), and a game port of 0 asks for 0.
    const uint16_t wanted = config.httpPort.value_or(config.port == 0 ? 0 : static_cast<uint16_t>(config.port + 1));
    if (!pictures->start(config.host, wanted, error)) {
        return nullptr;
    }
    std::string base = config.pictureUrl;
    if (base.empty()) {
        // A server listening on every address is reached on this machine at least.
        const bool any = config.host == "0.0.0.0" || config.host == "::";
        const std::string host = any                                          ? "127.0.0.1"
                                 : config.host.find(':') != std::string::npos ? "[" + config.host + "]"
                                                                              : config.host;
        base = "http://" + host + ":" + std::to_string(pictures->port());
    }
    auto game = std::make_unique<Game>(std::move(*world), std::move(base));
    // The host is attached after construction, since the constructor takes only the world, the
    // base URL and the clock.
    game->m_pictures = std::move(pictures);
    spdlog::info("world: {} races, {} realms; picture links start with {}", game->m_world.races.size(),
                 game->m_world.realms.size(), game->m_pictureBaseUrl);
    return game;
}

// Only links starting with '/' are treated as picture-host paths; anything else, including an
// empty link, is returned unchanged.
ByteSet Game::pictureLink(std::string_view link) const {
    if (!link.empty() && link.front() == '/') {
        return m_pictureBaseUrl + std::string(link);
    }
    return ByteSet(link);
}

void Game::stopPictures() {
    if (m_pictures) {
        m_pictures->stop();
    }
}

// The world file's resources come first, then the ones the buildings report for this place.
std::vector<const ItemCatalog::Resource*> Game::resourcesAt(std::string_view place) const {
    std::vector<const ItemCatalog::Resource*> found = m_world.items.resourcesAt(place);
    for (const ItemCatalog::Resource* res : m_buildings->resourcesAt(place)) {
        found.push_back(res);
    }
    return found;
}

// Returns the first resource of `kind` in resourcesAt's order, so a world file resource wins over
// a building's resource of the same kind.
const ItemCatalog::Resource* Game::resourceAt(std::string_view place, int64_t kind) const {
    for (const ItemCatalog::Resource* res : resourcesAt(place)) {
        if (res->kind == kind) {
            return res;
        }
    }
    return nullptr;
}

// Ids are looked up in the world file first, then among the buildings' resources.
const ItemCatalog::Resource* Game::findResource(int64_t id) const {
    const ItemCatalog::Resource* res = m_world.items.findResource(id);
    return res ? res : m_buildings->findResource(id);
}

bool Game::presenceDue(int64_t playerId, int64_t now) {
    // The interval is half the presence window, capped at 60 seconds. A 90 s window gives 45, and
    // 300 gives 60. A window under 2 s gives 0, so every call is due.
    const int64_t interval = std::min<int64_t>(60, m_world.cultivation.presenceSeconds / 2);
    // A player seen for the first time is due at once, and `now` is recorded.
    auto [it, inserted] = m_presenceWritten.try_emplace(playerId, now);
    if (inserted) {
        return true;
    }
    // A `now` earlier than the stored time is also due, and it resets the timestamp so a clock
    // stepping back cannot block writes.
    if (now - it->second >= interval || now < it->second) {
        it->second = now;
        return true;
    }
    return false;
}

} // namespace qp::server
