// ScoreSchema: what every connection to the score database checks and bounds before it uses
// the file, whether the game opens it directly or the score keeper does. The file is shared
// by every player of the machine (or of the browser), so its content is untrusted: only the
// known tables, exactly as the game defines them, are accepted, and no statement may run
// for longer than a short limit, however the file was made.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <string>

namespace ScoreSchema
{
// The longest a statement may run on its own (waits for another writer's lock are bounded
// separately by the busy timeout): a request of the game is at most one busy timeout plus
// this, well inside what the game waits for the keeper.
constexpr int kStatementLimitMs = 2000;

// True when the database holds nothing but the known tables and index
// (ScoreTable::kKnownTables), each exactly as defined; a known one that is missing is made,
// and an earlier version's practice table is replaced by the record with its rows. Otherwise false
// with SQLite's text or the check's own in `error`, and nothing of the file was used.
bool Check(sqlite3* db, std::string& error);

// True when `sql`, a definition as SQLite keeps it, is `definition` white space aside.
bool SameDefinition(const char* sql, const char* definition);

// The check's text for a schema that is not the game's.
extern const char* const kUnexpectedSchema;

// While it lives, every statement of the connection is interrupted ("interrupted") once it
// has run for longer than the limit since the bound was made. One per request.
class CStatementBound
{
public:
    explicit CStatementBound(sqlite3* db, int limitMs = kStatementLimitMs);
    ~CStatementBound();
    CStatementBound(const CStatementBound&) = delete;
    CStatementBound& operator=(const CStatementBound&) = delete;

private:
    static int Expired(void* bound);

    sqlite3* m_db;
    std::chrono::steady_clock::time_point m_deadline;
};
} // namespace ScoreSchema
