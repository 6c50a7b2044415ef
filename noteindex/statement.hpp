// A prepared statement that finalizes itself.
#pragma once

#include <sqlite3.h>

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
    int step() { return sqlite3_step(stmt_); }

    // Runs the statement once more with new values.
    void reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

  private:
    sqlite3_stmt *stmt_ = nullptr;
    int rc_;
};

} // namespace nidx
