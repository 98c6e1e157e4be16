/*
 * Turns the world file's cultivation numbers into per-player values and checks the texts players
 * type. step and chancePercent grow linearly with 悟性, levelTotal and maxInsights treat a level
 * below 1 as 1, and seconds turns meditation points into a duration.
 */
#include "server/cultivation/CultivationRules.h"

#include "server/character/CharacterRules.h"
#include "text/Gbk.h"

#include <algorithm>

namespace qp::server {

namespace {
constexpr std::size_t MAX_NAME_BYTES = 10;
} // namespace

int64_t CultivationRules::step(int64_t comprehension) const {
    return meditation.stepBase + meditation.stepPerComprehension * comprehension;
}

int64_t CultivationRules::chancePercent(int64_t comprehension) const {
    // Clamped, so 悟性 cannot push the chance below 0 or above 100.
    return std::clamp<int64_t>(meditation.chanceBasePercent + meditation.chancePerComprehension * comprehension, 0,
                               100);
}

namespace cultivationRules {

int64_t levelTotal(const CultivationRules::Levels& levels, int64_t level) {
    return levels.cultivationPerLevel * std::max<int64_t>(level, 1);
}

LevelMode mode(const CultivationRules::Levels& levels, int64_t level, int64_t progress) {
    if (progress < levelTotal(levels, level)) {
        return LevelMode::Cultivate;
    }
    // With breakthroughEvery 3, a full level 3 or 6 offers a breakthrough and a full level 4 an
    // upgrade. A value of 0 means no breakthroughs, and a full level at maxLevel gives Upgrade.
    if (level < levels.maxLevel && levels.breakthroughEvery > 0 && level % levels.breakthroughEvery == 0) {
        return LevelMode::Breakthrough;
    }
    return LevelMode::Upgrade; // at the top level an upgrade is refused
}

int64_t maxInsights(const CultivationRules::Levels& levels, int64_t level) {
    return levels.insightsPerLevel * std::max<int64_t>(level, 1);
}

int64_t seconds(int64_t total, int64_t step) {
    // Ceiling division: 10 points at 3 a second take 4 seconds, and a step of 0 or less gives 0.
    return step <= 0 ? 0 : (std::max<int64_t>(total, 0) + step - 1) / step;
}

bool validName(ByteView name) {
    return name.size() <= MAX_NAME_BYTES && characterRules::validName(name);
}

bool validDescription(ByteView text, std::size_t maxBytes) {
    if (text.empty() || text.size() > maxBytes || !isValidGbk(text)) {
        return false;
    }
    // Every byte is checked, trail bytes included, so a two-byte character whose trail byte equals
    // '|' is refused.
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '|';
    });
}

bool validLinkOrEmpty(ByteView link) {
    return link.empty() || characterRules::validLink(link);
}

} // namespace cultivationRules

} // namespace qp::server
