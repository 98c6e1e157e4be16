#include "server/store/SettingsStore.h"

#include "server/store/Database.h"

namespace qp::server {

SettingsStore::SettingsStore(Database& db)
    : m_version(db.prepare("PRAGMA data_version")), m_get(db.prepare("SELECT value FROM settings WHERE key = ?1")),
      m_all(db.prepare("SELECT key, value FROM settings")),
      m_set(db.prepare("INSERT INTO settings (key, value) VALUES (?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value")) {}

std::optional<ByteSet> SettingsStore::get(std::string_view key) {
    m_get.reset().bindText(1, key);
    std::optional<ByteSet> value;
    if (m_get.step() == Statement::Step::Row) {
        value = m_get.bytes(0);
    }
    m_get.reset();
    return value;
}

SettingsStore::Values SettingsStore::all() {
    Values values;
    m_all.reset();
    while (m_all.step() == Statement::Step::Row) {
        const ByteSet key = m_all.bytes(0);
        // Keys are bound as text and read back through bytes() into the map's string keys.
        values[std::string(key)] = m_all.bytes(1);
    }
    m_all.reset();
    return values;
}

bool SettingsStore::set(std::string_view key, ByteView value) {
    m_set.reset().bindText(1, key).bindBlob(2, value);
    const bool ok = m_set.run();
    m_set.reset();
    return ok;
}

} // namespace qp::server

namespace qp::server {

int64_t SettingsStore::dataVersion() {
    m_version.reset();
    const int64_t version = m_version.step() == Statement::Step::Row ? m_version.int64(0) : -1;
    m_version.reset();
    return version;
}

} // namespace qp::server
