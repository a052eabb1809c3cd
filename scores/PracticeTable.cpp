// PracticeTable: the statements on the practice record that the game's connection and the
// score keeper both run, inside a transaction that the caller opened with the schema check.
#include "scores/PracticeTable.h"

#include "scores/PracticeRules.h"
#include "scores/ScoreTable.h"

namespace PracticeTable
{
namespace
{
// Prepares one statement; false when it cannot be (the caller finalizes it either way).
bool Prepare(sqlite3* db, const char* sql, sqlite3_stmt*& statement)
{
    return sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
}

// Adds one fact with the store's stamp; false when a statement fails.
bool StoreFact(sqlite3_stmt* statement, const PracticeFact& fact)
{
    sqlite3_reset(statement);
    const long long values[] = {fact.m_kind,     fact.m_left, fact.m_right,   fact.m_shown,
                                fact.m_answered, fact.m_fell, fact.m_totalMs, fact.m_slowestMs};
    bool bound = true;
    int parameter = 2; // after the name
    for (const long long value : values)
    {
        bound = bound && sqlite3_bind_int64(statement, parameter++, value) == SQLITE_OK;
    }
    return bound && sqlite3_step(statement) == SQLITE_DONE;
}
} // namespace

bool Store(sqlite3* db, const std::string& name, const std::vector<PracticeFact>& facts)
{
    sqlite3_stmt* statement = nullptr;
    bool stored = Prepare(db, ScoreTable::kNextPracticeStamp, statement) &&
                  sqlite3_step(statement) == SQLITE_ROW;
    const sqlite3_int64 stamp = stored ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    statement = nullptr;
    stored = stored && Prepare(db, ScoreTable::kStorePractice, statement) &&
             sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_bind_int64(statement, 10, stamp) == SQLITE_OK;
    for (const PracticeFact& fact : facts)
    {
        stored = stored && StoreFact(statement, fact);
    }
    sqlite3_finalize(statement);
    statement = nullptr;
    stored = stored && Prepare(db, ScoreTable::kPrunePractice, statement) &&
             sqlite3_bind_int(statement, 1, ScoreTable::kPracticeRowLimit) == SQLITE_OK &&
             sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return stored;
}

bool Read(sqlite3* db, const std::string& name, ProblemKind kind, int range, PracticeTotals& totals)
{
    sqlite3_stmt* statement = nullptr;
    bool read = Prepare(db, ScoreTable::kPracticeTotals, statement) &&
                sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                sqlite3_bind_int(statement, 2, kind) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW;
    if (read)
    {
        totals.m_facts = sqlite3_column_int64(statement, 0);
        totals.m_shown = sqlite3_column_int64(statement, 1);
        totals.m_answered = sqlite3_column_int64(statement, 2);
        totals.m_fell = sqlite3_column_int64(statement, 3);
        totals.m_totalMs = sqlite3_column_int64(statement, 4);
    }
    sqlite3_finalize(statement);
    statement = nullptr;
    read = read && Prepare(db, ScoreTable::kPracticeFacts, statement) &&
           sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
           sqlite3_bind_int(statement, 2, kind) == SQLITE_OK &&
           sqlite3_bind_int(statement, 3, range) == SQLITE_OK &&
           sqlite3_bind_int(statement, 4, PracticeRules::kMostListed) == SQLITE_OK;
    int step = read ? sqlite3_step(statement) : SQLITE_ERROR;
    for (; step == SQLITE_ROW; step = sqlite3_step(statement))
    {
        PracticeFact fact;
        fact.m_kind = kind;
        fact.m_left = sqlite3_column_int(statement, 0);
        fact.m_right = sqlite3_column_int(statement, 1);
        fact.m_shown = sqlite3_column_int64(statement, 2);
        fact.m_answered = sqlite3_column_int64(statement, 3);
        fact.m_fell = sqlite3_column_int64(statement, 4);
        fact.m_totalMs = sqlite3_column_int64(statement, 5);
        fact.m_slowestMs = sqlite3_column_int64(statement, 6);
        totals.m_listed.push_back(fact);
    }
    sqlite3_finalize(statement);
    return step == SQLITE_DONE;
}
} // namespace PracticeTable
