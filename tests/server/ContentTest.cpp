/*
 * Tests three parts of server content. WorldClock turns real seconds into an in-game era and year.
 * ContentDefaults parses key = value text into GBK values. ContentStore answers from operator
 * settings kept in the settings store and falls back on the defaults, refusing bad values.
 */
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/content/ContentDefaults.h"
#include "server/content/ContentStore.h"
#include "server/content/WorldClock.h"
#include "server/store/Stores.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using qp::ByteSet;
using qp::gbk;
using namespace qp::server;

namespace {

TEST(WorldClock, AdvancesWithRealTimeAndRollsOverEras) {
    // The arguments are start era 3, year 118, real time 1000, 60 s a year and 120 years an era.
    // At 1180, three years after 118 would be 121, so the clock moves to era 4 year 1. At 1000 +
    // 60 × 122 it is 122 years on: three years finish era 3 and 119 more give year 120 of era 4.
    WorldClock clock{3, 118, 1000, 60, 120};
    const struct {
        int64_t now, era, year;
    } cases[] = {
        {500, 3, 118}, // before the start: the start reading
        {1000, 3, 118}, {1059, 3, 118}, {1060, 3, 119}, {1120, 3, 120}, {1180, 4, 1}, {1000 + 60 * 122, 4, 120},
    };
    for (const auto& c : cases) {
        const auto r = clock.at(c.now);
        EXPECT_EQ(r.era, c.era) << c.now;
        EXPECT_EQ(r.year, c.year) << c.now;
    }
}

TEST(ContentDefaults, ParsesKeysCommentsAndLineBreaksIntoGbk) {
    // Lines starting with '#' are skipped, and blanks around keys and values are trimmed. A
    // literal \n becomes CRLF, and a line without '=' is dropped.
    const auto defaults = ContentDefaults::parse("# comment\n key = 值 \nmulti=a\\nb\nbroken line\n");
    EXPECT_EQ(defaults.value("key"), gbk("值"));
    EXPECT_EQ(defaults.value("multi"), "a\r\nb");
    EXPECT_FALSE(defaults.has("broken line"));
    // The built-in file carries what the server must offer out of the box.
    const auto builtIn = ContentDefaults::builtIn();
    EXPECT_EQ(builtIn.value("version.latest"), "V1.5");
    for (const char* key : {"version.website", "version.download", "version.notes", "announcement.text", "clock.era",
                            "clock.year", "clock.seconds_per_year", "clock.years_per_era"}) {
        EXPECT_FALSE(builtIn.value(key).empty()) << key;
    }
}

TEST(ContentStore, OperatorSettingsOverrideDefaultsAndBadValuesAreRefused) {
    std::string error;
    auto db = Database::openInMemory(error);
    ASSERT_TRUE(db) << error;
    Stores stores(std::move(db));
    ContentStore content(stores.settings, ContentDefaults::parse("version.latest = V1.5\nversion.website = w\n"
                                                                 "announcement.text = 你好\nlogins.open = 1\n"));
    // The version reply has four fields, and keys that are not set read as empty.
    EXPECT_EQ(content.versionInfo(), "V1.5|w||");
    EXPECT_TRUE(content.loginsOpen());
    EXPECT_FALSE(content.registrationOpen()); // missing key reads as 0

    // A nullopt member keeps the stored value, so only the latest version and the download link
    // change. Each refused call below must leave all four fields as they were.
    EXPECT_EQ(content.setVersion({ByteSet("V1.6"), std::nullopt, ByteSet("d"), std::nullopt}), "");
    EXPECT_EQ(content.versionInfo(), "V1.6|w|d|");
    EXPECT_NE(content.setVersion({ByteSet("V|2"), {}, {}, {}}), "");
    EXPECT_NE(content.setVersion({ByteSet(""), {}, {}, {}}), "");
    EXPECT_NE(content.setVersion({{}, ByteSet(""), {}, {}}), ""); // an empty link confuses the client
    EXPECT_NE(content.setVersion({{}, {}, {}, ByteSet("")}), "");
    EXPECT_EQ(content.versionInfo(), "V1.6|w|d|");

    EXPECT_EQ(content.setAnnouncement(gbk("公告"), 255, std::nullopt), "");
    qp::FieldList fields(qp::separators::FIELD_SEPARATOR);
    // The announcement reply has three fields: the text at index 1 and the number at index 2. A
    // text containing the separator, bytes that are not GBK, or a negative number is refused.
    ASSERT_EQ(fields.parse(content.announcement()), 3);
    EXPECT_EQ(fields.text(1), gbk("公告"));
    EXPECT_EQ(fields.integer(2), 255);
    EXPECT_NE(content.setAnnouncement("a|&|b", {}, {}), "");
    EXPECT_NE(content.setAnnouncement(ByteSet("\xFF\xFE", 2), {}, {}), "");
    EXPECT_NE(content.setAnnouncement("x", -1, {}), "");

    EXPECT_EQ(content.setLoginsOpen(false), "");
    EXPECT_FALSE(content.loginsOpen());

    // The clock starts at era 5, year 7, real time 2000, with 10 s a year. At 2025, 25 s give two
    // whole years, so the year is 9. An era of 0 is refused.
    EXPECT_EQ(content.setClock({5, 7, 10, 100}, 2000), "");
    EXPECT_EQ(content.clock().at(2000).era, 5);
    EXPECT_EQ(content.clock().at(2025).year, 9);
    EXPECT_NE(content.setClock({0, {}, {}, {}}, 2000), "");
}

} // namespace
