#pragma once

#include "text/ByteSet.h"

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace qp::server {

// One prepared statement, prepared once and reused: bind, step, read, reset. Values only ever
// reach SQL through bind(), never through the statement text.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return m_stmt != nullptr; }

    // Clears earlier bindings and results; returns *this for chaining binds.
    Statement& reset();
    Statement& bind(int index, int64_t value);
    Statement& bindBlob(int index, ByteView value);
    Statement& bindText(int index, ByteView value);
    Statement& bindNull(int index);

    enum class Step { Row, Done, Error };
    Step step();
    // Steps to the end; true when the statement completed without error.
    bool run();

    int64_t int64(int column) const;
    ByteSet bytes(int column) const;
    bool isNull(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace qp::server
