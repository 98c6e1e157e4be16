#pragma once

namespace qp::server {

class Database;

// The schema as a list of migrations; PRAGMA user_version counts the ones applied. A new
// migration is appended, never edited, so any older database is brought up to date in order.
namespace schema {

int latestVersion();

// Applies the missing migrations, each in its own transaction. False on any failure.
bool migrate(Database& db);

} // namespace schema
} // namespace qp::server
