#pragma once

#include "server/cultivation/CultivationRules.h"
#include "server/cultivation/Meditations.h"
#include "server/store/Stores.h"
#include "server/world/World.h"

#include <cstdint>
#include <optional>

namespace qp::server {

// What growing a technique takes from the shared growth requests: a technique is named by its
// slot, lives in the technique store and grows by the technique rules and 功悟.
struct TechniqueGrowth {
    using Record = Technique;
    using Rules = CultivationRules::Techniques;

    static constexpr int64_t INSIGHT_TYPE = CultivationRules::TECHNIQUE_INSIGHT_TYPE;
    static constexpr Meditations::Purpose CREATE = Meditations::Purpose::CreateTechnique;
    static constexpr Meditations::Purpose BREAK = Meditations::Purpose::BreakTechnique;
    static constexpr const char* LOG_NAME = "techniques";

    static bool validKey(int64_t slot) { return slot >= 1 && slot <= CultivationRules::TECHNIQUE_SLOTS; }
    static const Rules& rules(const World& world) { return world.cultivationRules.techniques; }
    static std::optional<Record> find(Stores& stores, int64_t playerId, int64_t slot) {
        return stores.techniques.find(playerId, slot);
    }
    static bool store(Stores& stores, int64_t playerId, const Record& technique) {
        return stores.techniques.save(playerId, technique);
    }
};

} // namespace qp::server
