// A prepared statement that finalizes itself.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdio>

namespace nidx
{

class statement
{
  public:
    statement(sqlite3 *db, const char *sql)
    {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~statement() { sqlite3_finalize(stmt_); }
    statement(const statement &) = delete;
    statement &operator=(const statement &) = delete;

    bool ok() const { return rc_ == SQLITE_OK && stmt_; }
    int prepare_result() const { return rc_ == SQLITE_OK ? SQLITE_ERROR : rc_; }
    sqlite3_stmt *get() const { return stmt_; }

    // Values of the parameters, from 1. A value SQLite refuses (too long, or
    // out of memory) would leave its parameter NULL, which the table's
    // constraints may skip without an error; the refusal is the result of
    // the next step instead, which then does not run, and no later value is
    // bound, so SQLite's message still tells of the refusal.
    void bind(int index, const char *text)
    {
        if (bound_ == SQLITE_OK) bound_ = sqlite3_bind_text(stmt_, index, text, -1, SQLITE_STATIC);
    }
    void bind(int index, const void *data, size_t size)
    {
        if (bound_ == SQLITE_OK)
            bound_ = sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_STATIC);
    }
    void bind(int index, sqlite3_int64 value)
    {
        if (bound_ == SQLITE_OK) bound_ = sqlite3_bind_int64(stmt_, index, value);
    }

    int step() { return bound_ == SQLITE_OK ? sqlite3_step(stmt_) : bound_; }

    // Runs the statement once more with new values.
    void reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        bound_ = SQLITE_OK;
    }

  private:
    sqlite3_stmt *stmt_ = nullptr;
    int rc_;
    int bound_ = SQLITE_OK;
};

inline void report_error(sqlite3 *db)
{
    fprintf(stderr, "sqlite3 error: %s\n\n", sqlite3_errmsg(db));
}

// Runs one write of a walk over the rows. A failing write does not stop the
// walk, but the first failure is reported and kept as the walk's result, so
// a walk that wrote nothing never answers done.
inline void step_in_walk(sqlite3 *db, statement &write, int &failure)
{
    const int rc = write.step();
    if (rc != SQLITE_DONE && failure == SQLITE_OK) {
        failure = rc;
        report_error(db);
    }
    write.reset();
}

} // namespace nidx
