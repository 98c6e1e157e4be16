/*
 * Wraps one SQLite prepared statement with move-only ownership, and every call quietly does
 * nothing when preparation failed. Callers chain reset, binds, then step or run, read columns, and
 * reset again; with a null handle step reports Error and the readers return 0, empty bytes or
 * null.
 */
#include "server/store/Statement.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <utility>

namespace qp::server {

Statement::Statement(sqlite3* db, const char* sql) {
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused many times.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK) {
        spdlog::error("database: cannot prepare a statement: {}", sqlite3_errmsg(db));
        m_stmt = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement::Statement(Statement&& other) noexcept : m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The current handle is finalized before taking the other's; the moved-from object holds
        // null, and sqlite3_finalize on null does nothing, so destroying it is harmless.
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

Statement& Statement::reset() {
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        // sqlite3_reset alone keeps earlier bound values; clearing them makes any parameter not
        // bound again read as NULL.
        sqlite3_clear_bindings(m_stmt);
    }
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    if (m_stmt) {
        sqlite3_bind_int64(m_stmt, index, value);
    }
    return *this;
}

Statement& Statement::bindBlob(int index, ByteView value) {
    if (m_stmt) {
        // A zero-length blob must still be a blob, not NULL.
        sqlite3_bind_blob64(m_stmt, index, value.empty() ? "" : value.data(), value.size(), SQLITE_TRANSIENT);
    }
    return *this;
}

Statement& Statement::bindText(int index, ByteView value) {
    if (m_stmt) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
        sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (m_stmt) {
        sqlite3_bind_null(m_stmt, index);
    }
    return *this;
}

Statement::Step Statement::step() {
    if (!m_stmt) {
        return Step::Error;
    }
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        spdlog::error("database: {}", sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
        return Step::Error;
    }
}

bool Statement::run() {
    // Rows are stepped over and discarded until Done or Error.
    for (;;) {
        const Step s = step();
        if (s == Step::Done) {
            return true;
        }
        if (s == Step::Error) {
            return false;
        }
    }
}

int64_t Statement::int64(int column) const { return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0; }

ByteSet Statement::bytes(int column) const {
    if (!m_stmt) {
        return {};
    }
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    // sqlite3_column_blob returns null for a NULL value and for a zero-length one; both read as
    // empty bytes.
    return data ? ByteSet(static_cast<const char*>(data), static_cast<std::size_t>(size)) : ByteSet();
}

bool Statement::isNull(int column) const { return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

} // namespace qp::server
