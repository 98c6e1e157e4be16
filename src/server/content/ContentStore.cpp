/*
 * Layers operator settings over ContentDefaults: value prefers a stored setting, and the readers
 * build protocol texts and numbers from fixed keys. Changes go through store, which writes to
 * SettingsStore first and updates memory only on success, so without a SettingsStore every change
 * fails. Setters validate their input before storing and return an error text, or an empty one on
 * success.
 */
#include "server/content/ContentStore.h"

#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/store/SettingsStore.h"
#include "text/Gbk.h"
#include "text/Number.h"
#include "text/Split.h"

namespace qp::server {
namespace {

const char* const VERSION_KEYS[] = {"version.latest", "version.website", "version.download", "version.notes"};

// Refuses NUL bytes as well as over-long or non-GBK text.
bool cleanText(ByteView text, std::size_t maxBytes) {
    return text.size() <= maxBytes && text.find('\0') == ByteView::npos && isValidGbk(text);
}

} // namespace

// Values are copied from the settings once here; later changes arrive through store or replace.
ContentStore::ContentStore(SettingsStore& settings, ContentDefaults defaults)
    : m_settings(&settings), m_defaults(std::move(defaults)), m_values(settings.all()) {}

ContentStore::ContentStore(ContentDefaults defaults) : m_defaults(std::move(defaults)) {}

ByteSet ContentStore::value(const std::string& key) const {
    if (const auto it = m_values.find(key); it != m_values.end()) {
        return it->second;
    }
    return m_defaults.value(key);
}

int64_t ContentStore::number(const std::string& key) const {
    return toInt64(value(key));
}

bool ContentStore::store(const std::string& key, ByteView value) {
    // The database write comes first, so memory never holds a value the settings lack.
    if (!m_settings || !m_settings->set(key, value)) {
        return false;
    }
    m_values[key] = ByteSet(value);
    return true;
}

ByteSet ContentStore::versionInfo() {
    ByteSet info;
    // The four pieces are joined by the bar separator, giving three separators and no trailing
    // one.
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            info += separators::BAR_SEPARATOR;
        }
        info += value(VERSION_KEYS[i]);
    }
    return info;
}

ByteSet ContentStore::announcement() {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(value("announcement.text"));
    fields.add(number("announcement.color"));
    fields.add(number("announcement.background"));
    return fields.build();
}

bool ContentStore::loginsOpen() {
    return number("logins.open") != 0;
}

bool ContentStore::registrationOpen() {
    return number("registration.open") != 0;
}

WorldClock ContentStore::clock() {
    WorldClock clock;
    clock.era = number("clock.era");
    clock.year = number("clock.year");
    clock.since = number("clock.since");
    clock.secondsPerYear = number("clock.seconds_per_year");
    clock.yearsPerEra = number("clock.years_per_era");
    return clock;
}

bool ContentStore::ensureClockStarted(int64_t now) {
    // Looks only at operator values, so a default clock.since never blocks storing the first start
    // time. Once stored, the start time is never overwritten here.
    return m_values.count("clock.since") > 0 || store("clock.since", decimal(now));
}

std::string ContentStore::setLoginsOpen(bool open) {
    return store("logins.open", open ? "1" : "0") ? "" : "cannot store the setting";
}

std::string ContentStore::setRegistrationOpen(bool open) {
    return store("registration.open", open ? "1" : "0") ? "" : "cannot store the setting";
}

std::string ContentStore::setAnnouncement(ByteView text, std::optional<int64_t> colour,
                                          std::optional<int64_t> background) {
    if (!cleanText(text, MAX_ANNOUNCEMENT_BYTES) || findText(text, separators::FIELD_SEPARATOR) != ByteView::npos) {
        return "the announcement must be GBK text of at most 8000 bytes without \"|&|\"";
    }
    for (const auto& c : {colour, background}) {
        // 0xFFFFFF is the largest 0x00BBGGRR colour; an absent colour keeps its stored value.
        if (c && (*c < 0 || *c > 0xFFFFFF)) {
            return "a colour is a number from 0 to 16777215 (0x00BBGGRR)";
        }
    }
    // Stores stop at the first failure, and values written before it stay stored.
    if (!store("announcement.text", text) || (colour && !store("announcement.color", decimal(*colour))) ||
        (background && !store("announcement.background", decimal(*background)))) {
        return "cannot store the announcement";
    }
    return "";
}

std::string ContentStore::setVersion(const VersionChange& change) {
    const std::optional<ByteSet>* pieces[] = {&change.latest, &change.website, &change.download, &change.notes};
    // Every given piece is checked before anything is stored, so one bad piece leaves all four
    // unchanged.
    for (const auto* piece : pieces) {
        if (*piece && (!cleanText(**piece, MAX_VERSION_PIECE_BYTES) ||
                       findText(**piece, separators::BAR_SEPARATOR) != ByteView::npos)) {
            return "a version or link must be GBK text of at most 512 bytes without \"|\"";
        }
    }
    if (change.latest && change.latest->empty()) {
        return "the latest version must not be empty";
    }
    // The client takes version information with an empty piece for no information at all.
    if ((change.website && change.website->empty()) || (change.download && change.download->empty()) ||
        (change.notes && change.notes->empty())) {
        return "a link must not be empty";
    }
    // Only pieces that were given are stored; the others keep their value.
    for (std::size_t i = 0; i < 4; ++i) {
        if (*pieces[i] && !store(VERSION_KEYS[i], **pieces[i])) {
            return "cannot store the version information";
        }
    }
    return "";
}

std::string ContentStore::setClock(const ClockChange& change, int64_t now) {
    // Unset era and year default to the reading at now, so changing only the rate keeps the shown
    // year. Example: era 1, year 1 and 3600 s a year read as year 3 after 7200 s, so setting 60 s
    // a year stores era 1, year 3 from now.
    WorldClock current = clock();
    const WorldClock::Reading reading = current.at(now);
    const int64_t era = change.era.value_or(reading.era);
    const int64_t year = change.year.value_or(reading.year);
    const int64_t perYear = change.secondsPerYear.value_or(current.secondsPerYear);
    const int64_t perEra = change.yearsPerEra.value_or(current.yearsPerEra);
    // A year above yearsPerEra would roll the reading into a later era, so it is refused.
    if (era < 1 || year < 1 || perYear < 1 || perEra < 1 || year > perEra) {
        return "era, year, seconds per year and years per era must be positive, the year at most years per era";
    }
    // clock.since is reset to now, so the stored era and year are what the clock reads at this
    // moment.
    if (!store("clock.era", decimal(era)) || !store("clock.year", decimal(year)) ||
        !store("clock.seconds_per_year", decimal(perYear)) || !store("clock.years_per_era", decimal(perEra)) ||
        !store("clock.since", decimal(now))) {
        return "cannot store the world clock";
    }
    return "";
}

} // namespace qp::server
