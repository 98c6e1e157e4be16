#include "server/character/CharacterGrowth.h"
#include "server/world/WorldLoader.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace qp::server;

namespace {

World builtInWorld() {
    std::string error;
    auto world = worldLoader::builtIn(error);
    EXPECT_TRUE(world) << error;
    return world.value_or(World{});
}

StoredCharacter newcomer(int64_t mind) {
    StoredCharacter c;
    c.race = qp::gbk("妖族"); // no innate 心境
    c.allocated[Attributes::MIND] = mind;
    c.allocated[Attributes::CONSTITUTION] = 1; // with 2 innate: life 400
    c.life = 400;
    return c;
}

TEST(CharacterGrowth, OnlineTimeMindCapAndLeftovers) {
    const World world = builtInWorld(); // 10 a minute, +10 % per 心境, online 660 s after a sighting
    const struct {
        const char* what;
        int64_t mind, cultivation, seenAt, now, expected;
    } cases[] = {
        {"one online minute", 0, 0, 0, 60, 10},
        {"心境 5 adds half", 5, 0, 0, 60, 15},
        {"online only 660 s after the last sighting", 0, 0, 0, 100000, 110},
        {"the cap of the first realm", 0, 999, 0, 600, 1000},
        {"already at the cap", 0, 1000, 0, 600, 1000},
        {"less than a point so far", 0, 0, 0, 5, 0},
    };
    for (const auto& c : cases) {
        StoredCharacter character = newcomer(c.mind);
        character.cultivation = c.cultivation;
        character.seenAt = c.seenAt;
        characterGrowth::settle(world, character, c.now);
        EXPECT_EQ(character.cultivation, c.expected) << c.what;
        EXPECT_EQ(character.cultivationAt, c.now) << c.what;
    }

    // Leftovers of a point are kept: ten reads 3 s apart (half a point each) make 5 points.
    StoredCharacter character = newcomer(0);
    for (int64_t t = 3; t <= 30; t += 3) {
        characterGrowth::markPresence(world, character, t);
    }
    EXPECT_EQ(character.cultivation, 5);

    // A clock that goes back counts nothing.
    characterGrowth::settle(world, character, 15);
    EXPECT_EQ(character.cultivation, 5);
}

TEST(CharacterGrowth, LifeComesBackToItsMaximum) {
    const World world = builtInWorld(); // 10 a minute
    StoredCharacter c = newcomer(0);
    c.life = 100;
    characterGrowth::settle(world, c, 59);
    EXPECT_EQ(c.life, 109);
    characterGrowth::settle(world, c, 3600);
    EXPECT_EQ(c.life, 400);
}

} // namespace
