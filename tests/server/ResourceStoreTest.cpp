// What a resource holds as units are taken and grow back, counted from stored times.
#include "server/store/ResourceStore.h"
#include "server/store/Database.h"

#include <gtest/gtest.h>

using namespace qp::server;

namespace {

TEST(ResourceStore, TakenUnitsGrowBackAtTheHourlyRateUpToTheFullQuantity) {
    std::string error;
    auto db = Database::openInMemory(error);
    ASSERT_TRUE(db) << error;
    ResourceStore store(*db);
    ItemCatalog::Resource herb;
    herb.id = 7;
    herb.quantity = 10;
    herb.regrowthPerHour = 6; // one unit every 600 s

    EXPECT_EQ(store.quantity(herb, 0), 10) << "a resource never touched is full";
    const auto all = store.take(herb, 25, 0);
    EXPECT_EQ(all.taken, 10);
    EXPECT_EQ(all.left, 0);
    EXPECT_EQ(store.take(herb, 1, 0).taken, 0);

    const struct {
        int64_t at;
        int64_t quantity;
    } growth[] = {{599, 0}, {600, 1}, {1799, 2}, {3600, 6}, {7200, 10}, {100000, 10}};
    for (const auto& g : growth) {
        EXPECT_EQ(store.quantity(herb, g.at), g.quantity) << "at " << g.at;
    }

    // Taking at 1799 s (2 grown) keeps the 599 s towards the next unit.
    EXPECT_EQ(store.take(herb, 1, 1799).left, 1);
    EXPECT_EQ(store.quantity(herb, 1800), 2);

    ItemCatalog::Resource ore = herb;
    ore.id = 8;
    ore.regrowthPerHour = 0;
    store.take(ore, 4, 0);
    EXPECT_EQ(store.quantity(ore, 1'000'000), 6) << "without regrowth nothing comes back";
}

} // namespace
