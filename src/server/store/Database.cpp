/*
 * Opens the SQLite connection, on disk under the data directory or in memory, and configures it
 * before any store prepares statements: busy timeout, WAL on disk, full sync, foreign keys, then
 * schema migration. Database owns the raw handle and closes it in its destructor. Transaction
 * wraps an immediate write transaction that rolls back unless commit() succeeds.
 */
#include "server/store/Database.h"

#include "server/store/DataDirectory.h"
#include "server/store/Schema.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <filesystem>

namespace qp::server {

std::unique_ptr<Database> Database::open(const std::string& directory, std::string& error) {
    const std::string path = (std::filesystem::path(directory) / "world.db").string();
    // Directory and file modes are settled before SQLite creates anything.
    if (!dataDirectory::prepare(directory, path, error)) {
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, so it is closed; a null handle
        // means none could be allocated.
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    return configure(db, true, error);
}

std::unique_ptr<Database> Database::openInMemory(std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        error = "cannot open an in-memory database";
        sqlite3_close(db);
        return nullptr;
    }
    return configure(db, false, error);
}

std::unique_ptr<Database> Database::configure(sqlite3* db, bool onDisk, std::string& error) {
    // Owned from here, so every later failure path closes the connection through the destructor.
    std::unique_ptr<Database> result(new Database(db));
    // The operator's admin commands write to the same file while the server runs.
    sqlite3_busy_timeout(db, 5000);
    // An in-memory database skips WAL and keeps its journal in memory.
    if (onDisk) {
        sqlite3_stmt* stmt = nullptr;
        bool wal = false;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            wal = mode && std::string_view(mode) == "wal";
        }
        sqlite3_finalize(stmt);
        if (!wal) {
            error = "the database cannot use WAL mode";
            return nullptr;
        }
    }
    if (!result->execute("PRAGMA synchronous=FULL") || !result->execute("PRAGMA foreign_keys=ON")) {
        error = std::string("cannot configure the database: ") + sqlite3_errmsg(db);
        return nullptr;
    }
    if (!schema::migrate(*result)) {
        error = std::string("cannot bring the database schema up to date: ") + sqlite3_errmsg(db);
        return nullptr;
    }
    return result;
}

Database::~Database() {
    // Every Statement owned by the stores is finalized before the database goes away;
    // sqlite3_close_v2 defers the close if one is still around.
    sqlite3_close_v2(m_db);
}

bool Database::execute(const char* sql) const {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        spdlog::error("database: {}", message ? message : "unknown error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

int Database::schemaVersion() const {
    Statement stmt = prepare("PRAGMA user_version");
    return stmt.step() == Statement::Step::Row ? static_cast<int>(stmt.int64(0)) : -1;
}

// IMMEDIATE takes the write lock at once, so later writes inside do not meet a busy database
// halfway; when BEGIN fails the transaction stays inactive and commit() returns false.
Database::Transaction::Transaction(Database& db) : m_db(db) { m_active = m_db.execute("BEGIN IMMEDIATE"); }

Database::Transaction::~Transaction() {
    if (m_active) {
        m_db.execute("ROLLBACK");
    }
}

bool Database::Transaction::commit() {
    if (!m_active) {
        return false;
    }
    // Cleared before COMMIT so the destructor never rolls back a second time; a failed COMMIT is
    // rolled back here instead.
    m_active = false;
    if (!m_db.execute("COMMIT")) {
        m_db.execute("ROLLBACK");
        return false;
    }
    return true;
}

} // namespace qp::server
