#pragma once

#include "server/store/Statement.h"

#include <memory>
#include <string>

namespace qp::server {

// The server's SQLite database: WAL journal, synchronous=FULL (a committed transaction survives
// a power cut), foreign keys on, and the schema brought up to date on open. Used from one thread.
class Database {
public:
    // Opens or creates DIR/world.db. Empty pointer and `error` set on failure.
    static std::unique_ptr<Database> open(const std::string& directory, std::string& error);
    // An in-memory database with the same schema (tests and fuzzing).
    static std::unique_ptr<Database> openInMemory(std::string& error);
    ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Statement prepare(const char* sql) const { return Statement(m_db, sql); }
    // Fixed statements without parameters (pragmas, schema); never for values.
    bool execute(const char* sql) const;

    // BEGIN IMMEDIATE ... COMMIT; rolled back when not committed before it goes out of scope.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        bool active() const { return m_active; }
        bool commit();

    private:
        Database& m_db;
        bool m_active = false;
    };

    int schemaVersion() const;
    sqlite3* handle() const { return m_db; }

private:
    explicit Database(sqlite3* db) : m_db(db) {}
    static std::unique_ptr<Database> configure(sqlite3* db, bool onDisk, std::string& error);

    sqlite3* m_db = nullptr;
};

} // namespace qp::server
