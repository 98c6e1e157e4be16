#pragma once

#include "text/ByteSet.h"

#include <cstdint>
#include <string>

namespace qp::server {

// The numbers of techniques and great daos as the world file gives them, and the rules that
// turn them into what a player sees: meditation speed and chance from 悟性, what each level needs.
struct CultivationRules {
    static constexpr int64_t TECHNIQUE_SLOTS = 10;
    static constexpr int64_t EQUIP_SLOTS = 5;
    // The insight item types each kind fuses: 功悟 for techniques, 道悟 for great daos.
    static constexpr int64_t TECHNIQUE_INSIGHT_TYPE = 6;
    static constexpr int64_t DAO_INSIGHT_TYPE = 8;

    // Every timed meditation (creation and breakthrough): points per second and the chance of
    // success grow with 悟性; a failed outcome is offered again until the cooldown has passed.
    struct Meditation {
        int64_t stepBase = 0;
        int64_t stepPerComprehension = 0;
        int64_t chanceBasePercent = 0;
        int64_t chancePerComprehension = 0; // percent per point of 悟性
        int64_t cooldownSeconds = 0;
        int64_t slackMs = 0; // a final request may arrive this much before its time (the network)
    };
    // Levels of a technique or a great dao: level n holds `cultivationPerLevel` x n cultivation;
    // once it is full the level goes up by an upgrade, or by a breakthrough every
    // `breakthroughEvery` levels (1: every level), which fuses at most `insightsPerLevel` x n
    // insights of one kind.
    struct Levels {
        int64_t maxLevel = 0;
        int64_t cultivationPerLevel = 0;
        int64_t breakthroughEvery = 0;
        int64_t breakthroughTotal = 0; // meditation points of a breakthrough
        int64_t insightsPerLevel = 0;
    };
    // Creating one: the realm it needs (an index), what it costs, the meditation points.
    struct Creation {
        int64_t minRealm = 0;
        int64_t cultivation = 0;
        int64_t insights = 0;
        int64_t total = 0;
    };
    struct Techniques {
        Creation create;
        Levels levels;
        int64_t engraveCultivation = 0;
        int64_t learnChancePercent = 0; // a scroll's copy succeeds this often
        int64_t scrollItem = 0;         // the item kind (功法) an engraving puts into the backpack
        std::string icon;               // the icon of a technique created without a link
    };
    struct GreatDaos {
        Creation create;
        Levels levels;
        int64_t maxCount = 0;
        std::string picture; // the image of a great dao created without a link
    };

    Meditation meditation;
    Techniques techniques;
    GreatDaos greatDaos;

    // Meditation points per second for `comprehension` points of 悟性 (0 or less: cannot meditate).
    int64_t step(int64_t comprehension) const;
    // Percent, 0 to 100.
    int64_t chancePercent(int64_t comprehension) const;
};

// What the level of a technique or great dao offers now, as the improve windows show it.
enum class LevelMode : int64_t { Upgrade = 1, Breakthrough = 2, Cultivate = 3 };

namespace cultivationRules {

// Cultivation the level holds when full.
int64_t levelTotal(const CultivationRules::Levels& levels, int64_t level);
LevelMode mode(const CultivationRules::Levels& levels, int64_t level, int64_t progress);
// The most insights of one kind a breakthrough at `level` may fuse.
int64_t maxInsights(const CultivationRules::Levels& levels, int64_t level);
// Whole seconds a meditation of `total` points lasts at `step` a second (rounded up).
int64_t seconds(int64_t total, int64_t step);

// What players may type: a name of 1 to 10 bytes (GBK, no blank, control character, '|' or
// '/'), a description of 1 to `maxBytes` bytes (GBK, no control character or '|'), and an
// image link that is empty or an http(s) link.
bool validName(ByteView name);
bool validDescription(ByteView text, std::size_t maxBytes);
bool validLinkOrEmpty(ByteView link);

} // namespace cultivationRules

} // namespace qp::server
