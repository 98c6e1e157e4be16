#pragma once

#include "server/building/BuildingBook.h"
#include "server/cultivation/Meditations.h"
#include "server/items/Gatherings.h"
#include "server/pictures/PictureHost.h"
#include "server/world/World.h"
#include "text/ByteSet.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qp::server {

struct ServerConfig;

// The game as request handlers see it: the world file's content, the picture host and the base
// of the links that point at it, and when each player's presence was last written. Used on the
// server's thread (the picture host serves on threads of its own).
class Game {
public:
    // Loads the world file (config.worldFile, or the built-in one) and starts the picture host
    // (config.httpPort, or the game port + 1). Empty pointer and `error` set on failure.
    static std::unique_ptr<Game> start(const ServerConfig& config, std::string& error);

    // `clock` times gatherings and meditations (the fuzz target turns its own).
    Game(World world, std::string pictureBaseUrl,
         std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now);

    const World& world() const { return m_world; }
    // A picture link of the world file as a client fetches it: a path on the picture host gets
    // the host's base URL in front; full links stay as they are.
    ByteSet pictureLink(std::string_view link) const;
    const std::string& pictureBaseUrl() const { return m_pictureBaseUrl; }
    uint16_t picturePort() const { return m_pictures ? m_pictures->port() : 0; }
    void stopPictures();

    // Whether presence of `playerId` seen at `now` should be written now: at most once a minute
    // per player (and twice per presence window), so a flood of keep-alives is no flood of writes.
    bool presenceDue(int64_t playerId, int64_t now);

    // The gatherings players have started and not finished.
    Gatherings& gatherings() { return m_gatherings; }
    // The creation and breakthrough meditations offered and not yet granted.
    Meditations& meditations() { return m_meditations; }

    // The players' buildings, places merged into the world's (any thread).
    BuildingBook& buildings() { return *m_buildings; }
    const BuildingBook& buildings() const { return *m_buildings; }
    // The annex each player is pouring materials into ("23" chose it): building key and kind.
    struct AnnexChoice {
        std::string building;
        int64_t kind = 0;
    };
    std::unordered_map<int64_t, AnnexChoice>& annexChoices() { return m_annexChoices; }
    // The players whose last "20" gave materials back: their next "17" refreshes an open form.
    std::unordered_set<int64_t>& foundationRefreshes() { return m_foundationRefreshes; }
    // The same for annexes: the players whose last "71" gave materials back ("23" refreshes).
    std::unordered_set<int64_t>& annexRefreshes() { return m_annexRefreshes; }

    // The resources that lie at a place: the world file's and those the annexes grow.
    std::vector<const ItemCatalog::Resource*> resourcesAt(std::string_view place) const;
    const ItemCatalog::Resource* resourceAt(std::string_view place, int64_t kind) const;
    const ItemCatalog::Resource* findResource(int64_t id) const;

private:
    World m_world;
    std::string m_pictureBaseUrl;
    std::unique_ptr<PictureHost> m_pictures;
    std::unordered_map<int64_t, int64_t> m_presenceWritten;
    Gatherings m_gatherings;
    Meditations m_meditations;
    std::shared_ptr<BuildingBook> m_buildings;
    std::unordered_map<int64_t, AnnexChoice> m_annexChoices;
    std::unordered_set<int64_t> m_foundationRefreshes;
    std::unordered_set<int64_t> m_annexRefreshes;
};

} // namespace qp::server
