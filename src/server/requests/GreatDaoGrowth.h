#pragma once

#include "server/cultivation/CultivationRules.h"
#include "server/cultivation/Meditations.h"
#include "server/store/Stores.h"
#include "server/world/World.h"

#include <cstdint>
#include <optional>

namespace qp::server {

// What growing a great dao takes from the shared growth requests: a great dao is named by its
// id, lives in the great dao store and grows by the great dao rules and 道悟.
struct GreatDaoGrowth {
    using Record = GreatDao;
    using Rules = CultivationRules::GreatDaos;

    static constexpr int64_t INSIGHT_TYPE = CultivationRules::DAO_INSIGHT_TYPE;
    static constexpr Meditations::Purpose CREATE = Meditations::Purpose::CreateDao;
    static constexpr Meditations::Purpose BREAK = Meditations::Purpose::BreakDao;
    static constexpr const char* LOG_NAME = "great daos";

    static bool validKey(int64_t id) { return id > 0; }
    static const Rules& rules(const World& world) { return world.cultivationRules.greatDaos; }
    static std::optional<Record> find(Stores& stores, int64_t playerId, int64_t id) {
        return stores.greatDaos.find(playerId, id);
    }
    static bool store(Stores& stores, int64_t playerId, const Record& dao) {
        return stores.greatDaos.update(playerId, dao);
    }
};

} // namespace qp::server
