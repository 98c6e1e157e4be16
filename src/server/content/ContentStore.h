#pragma once

#include "server/content/ContentDefaults.h"
#include "server/content/WorldClock.h"
#include "server/store/SettingsStore.h"
#include "text/ByteSet.h"

#include <optional>
#include <string>

namespace qp::server {

// The content the operator sets: version information, the announcement, whether logins and
// registrations are open, and the world clock. What the operator never set comes from the
// defaults. Reads come from the values in memory, never from the database.
class ContentStore {
public:
    static constexpr std::size_t MAX_VERSION_PIECE_BYTES = 512;
    static constexpr std::size_t MAX_ANNOUNCEMENT_BYTES = 8000;

    // Reads the settings now and writes the operator's changes through (admin commands).
    ContentStore(SettingsStore& settings, ContentDefaults defaults);
    // Serves the values handed over with replace() and cannot change them (the server's network
    // thread: the store's thread reads the settings again when an admin command commits).
    explicit ContentStore(ContentDefaults defaults);

    void replace(SettingsStore::Values values) { m_values = std::move(values); }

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
    ByteSet value(const std::string& key) const;
    int64_t number(const std::string& key) const;
    bool store(const std::string& key, ByteView value);

    SettingsStore* m_settings = nullptr;
    ContentDefaults m_defaults;
    SettingsStore::Values m_values;
};

} // namespace qp::server
