#pragma once

#include "server/content/ContentDefaults.h"
#include "server/content/WorldClock.h"
#include "text/ByteSet.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace qp::server {

class SettingsStore;

// The content the operator sets: version information, the announcement, whether logins and
// registrations are open, and the world clock. What the operator never set comes from the
// defaults. Values are cached until the database reports a commit from another connection
// (asked at most once per `checkInterval`), so a change made by an admin command while the
// server runs applies to the requests after that interval.
class ContentStore {
public:
    static constexpr std::size_t MAX_VERSION_PIECE_BYTES = 512;
    static constexpr std::size_t MAX_ANNOUNCEMENT_BYTES = 8000;

    ContentStore(SettingsStore& settings, ContentDefaults defaults,
                 std::chrono::milliseconds checkInterval = std::chrono::milliseconds(0));

    // "latest|website|download|notes"
    ByteSet versionInfo();
    // text, text colour and background colour, each followed by "|&|"
    ByteSet announcement();
    bool loginsOpen();
    bool registrationOpen();
    WorldClock clock();
    // The clock starts when the world is created: stores the start time once.
    bool ensureClockStarted(int64_t now);

    // Operator changes. Texts are GBK; each returns an error text, empty on success.
    std::string setLoginsOpen(bool open);
    std::string setRegistrationOpen(bool open);
    std::string setAnnouncement(ByteView text, std::optional<int64_t> colour, std::optional<int64_t> background);
    struct VersionChange {
        std::optional<ByteSet> latest, website, download, notes;
    };
    std::string setVersion(const VersionChange& change);
    struct ClockChange {
        std::optional<int64_t> era, year, secondsPerYear, yearsPerEra;
    };
    // Sets the clock to read the given era and year at `now`.
    std::string setClock(const ClockChange& change, int64_t now);

private:
    // Drops the cache when another connection has committed since it was filled.
    void refresh();
    ByteSet value(const std::string& key);
    int64_t number(const std::string& key);
    bool store(const std::string& key, ByteView value);

    SettingsStore& m_settings;
    ContentDefaults m_defaults;
    std::map<std::string, ByteSet> m_cache;
    int64_t m_cacheVersion = -1;
    std::chrono::milliseconds m_checkInterval;
    std::chrono::steady_clock::time_point m_lastCheck;
};

} // namespace qp::server
