#pragma once

// The SQLite side of the document yardsticks, as a competent user writes it:
// one connection, synchronous=FULL for a save, every row of a save in one
// transaction, and one prepared statement per table reused row by row.
// Statements are made after their connection in a scope, so that they are
// finalized before it closes.
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace sqlitebench {

// A new database file with the tables of schema, open in one transaction
// that ends (committed) when the writer goes.
class Writer
{
public:
    Writer(const std::string& path, const char* schema)
    {
        std::remove(path.c_str());
        sqlite3_open(path.c_str(), &m_db);
        sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, schema, nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    }
    ~Writer()
    {
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    sqlite3* db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A database file opened read-only, closed when the reader goes.
class Reader
{
public:
    explicit Reader(const std::string& path) { sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr); }
    ~Reader() { sqlite3_close(m_db); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    sqlite3* db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A prepared statement, finalized when it goes.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binding the parameters of an insert, counted from 1.
    void bind(int param, int value) { sqlite3_bind_int(m_stmt, param, value); }
    void bind(int param, long long value) { sqlite3_bind_int64(m_stmt, param, value); }
    void bind(int param, const std::string& value)
    {
        sqlite3_bind_text(m_stmt, param, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    // Runs the bound insert and makes the statement ready for the next row.
    void insert()
    {
        sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
    }

    // The next row of a query, false after the last; its columns counted from 0.
    bool next_row() { return sqlite3_step(m_stmt) == SQLITE_ROW; }
    int integer(int column) const { return sqlite3_column_int(m_stmt, column); }
    long long int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string text(int column) const
    {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                           static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace sqlitebench
