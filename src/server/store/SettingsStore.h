#pragma once

#include "server/store/Statement.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qp::server {

class Database;

// What the operator has set (announcement, versions, closed logins, world clock), as key and
// bytes. A key that was never set reads as nothing, and the content defaults apply.
class SettingsStore {
public:
    explicit SettingsStore(Database& db);

    using Values = std::map<std::string, ByteSet>;

    std::optional<ByteSet> get(std::string_view key);
    // Every key that was set, with its value.
    Values all();
    bool set(std::string_view key, ByteView value);
    // Changes when another connection (an admin command) commits to the database.
    int64_t dataVersion();

private:
    Statement m_version;
    Statement m_get;
    Statement m_all;
    Statement m_set;
};

} // namespace qp::server
