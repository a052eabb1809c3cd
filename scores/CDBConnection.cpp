// CDBConnection, the direct way: the game itself opens the score database and its tables with
// SQLite, stores finished games and their practice through prepared statements and reads the
// three best games as display rows and a player's practice for the Lernstand page. Every failure is
// written to the standard error stream as a two-line report; none of them is fatal. The way of a
// game run from its build folder, of Windows and of the browser; the installed Linux game goes
// through the score keeper instead (CDBConnectionKeeper.cpp), and the build compiles one of the two
// files.
#include "scores/CDBConnection.h"

#include "game/SharedRandom.h"
#include "learn/PracticeRules.h"
#include "scores/DatabaseError.h"
#include "scores/PracticeTable.h"
#include "scores/ScorePath.h"
#include "scores/ScoreSchema.h"
#include "scores/ScoreTable.h"
#include "scores/ScoreText.h"

namespace
{
constexpr const char* kWriteAheadLog = "PRAGMA journal_mode=WAL;";
constexpr const char* kSelectBest = "select name, score from scores order by score desc limit 3;";

// Two concurrent games on one machine wait this long for each other's write.
constexpr int kBusyTimeoutMs = 5000;
// A request's statements run in one transaction, so that the schema checked at its start is
// the schema its statement meets: another player cannot slip a trigger or a view in between.
constexpr const char* kBeginRead = "begin;";
constexpr const char* kBeginWrite = "begin immediate;";
constexpr const char* kCommit = "commit;";
constexpr const char* kRollback = "rollback;";

const CDBConnection::Row kErrorRow{"Keine Highscore Anzeige!", "Fehler"};

// sqlite3_exec's row callback for the best games: one display row per two-column row.
int AppendHighscoreRow(void* connection, int columnCount, char** values, char** /*names*/)
{
    if (columnCount == 2)
    {
        static_cast<CDBConnection*>(connection)
            ->m_rows.push_back(ScoreText::FormatRow(values[0], values[1]));
    }
    return 0;
}

// True when the connection's last failure was another writer's lock.
bool IsBusy(sqlite3* db)
{
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Begins a request's transaction and checks the schema inside it; false, reported with the
// reason and with the transaction ended, when either fails.
bool BeginChecked(sqlite3* db, const char* begin, const char* reason)
{
    if (sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        ReportDatabaseError(sqlite3_errmsg(db), reason);
        return false;
    }
    std::string error;
    if (!ScoreSchema::Check(db, error))
    {
        ReportDatabaseError(error.c_str(), reason);
        sqlite3_exec(db, kRollback, nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

// Ends a request's transaction: committed when the request succeeded (false, reported,
// when the commit fails), rolled back otherwise. `busy`, where given, tells whether a failed
// commit found another writer's lock.
bool End(sqlite3* db, bool succeeded, const char* reason, bool* busy = nullptr)
{
    if (!succeeded)
    {
        sqlite3_exec(db, kRollback, nullptr, nullptr, nullptr);
        return false;
    }
    if (sqlite3_exec(db, kCommit, nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        if (busy != nullptr)
        {
            *busy = IsBusy(db);
        }
        ReportDatabaseError(sqlite3_errmsg(db), reason);
        sqlite3_exec(db, kRollback, nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}
} // namespace

CDBConnection::~CDBConnection()
{
    if (m_db != nullptr)
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    m_rows.clear();
}

bool CDBConnection::Open(const std::string& path)
{
    if (m_db != nullptr) // a second Open replaces the connection instead of leaking it
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    // The score folder is shared by every user of the machine: a symbolic link planted as
    // the database file must not redirect the game into another file.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    ScorePath::MakeWritable(path);
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK)
    {
        ReportDatabaseError(sqlite3_errmsg(m_db), "SQLite Datenbankfehler");
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // The file may have been written by anyone who ran the game; read it as untrusted, and
    // use it only when it holds the game's own tables and nothing else.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    const ScoreSchema::CStatementBound bound(m_db);
    std::string schemaError;
    if (!ScoreSchema::Check(m_db, schemaError))
    {
        ReportDatabaseError(schemaError.c_str(), "Kann Datenbanktabelle nicht anlegen");
        return true;
    }
    // Write-ahead logging, with the log kept when the last connection closes: the log and
    // its shared-memory index are opened with the database by the first statement below
    // and held for the connection's life, so no later write, crash recovery or close
    // creates or deletes a file beside the database. A database that cannot switch stays
    // in its journal mode; the create statement below reports a file that cannot be read
    // at all.
    int persistLog = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persistLog);
    sqlite3_exec(m_db, kWriteAheadLog, nullptr, nullptr, nullptr);

    return true;
}

bool CDBConnection::InsertScore(std::string name, int score)
{
    m_busy = false;
    if (m_db == nullptr)
    {
        return false;
    }
    name = ScoreText::SanitizeName(name);
    constexpr const char* kReason = "Kann Highscore nicht schreiben";
    const ScoreSchema::CStatementBound bound(m_db);
    if (!BeginChecked(m_db, kBeginWrite, kReason))
    {
        m_busy = IsBusy(m_db);
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    bool stored =
        sqlite3_prepare_v2(m_db, ScoreTable::kInsertScore, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_bind_int(statement, 2, score) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_DONE;
    if (!stored)
    {
        m_busy = IsBusy(m_db);
        ReportDatabaseError(sqlite3_errmsg(m_db), kReason);
    }
    sqlite3_finalize(statement);
    stored = End(m_db, stored, kReason, &m_busy);
    if (stored)
    {
        ScorePath::Persist();
    }
    return stored;
}

std::vector<CDBConnection::Row> CDBConnection::GetHighscores()
{
    m_rows.clear();
    if (m_db == nullptr)
    {
        m_rows.push_back(kErrorRow);
        return m_rows;
    }
    constexpr const char* kReason = "Kann Highscore nicht ermitteln";
    const ScoreSchema::CStatementBound bound(m_db);
    const bool began = BeginChecked(m_db, kBeginRead, kReason);
    bool read = began;
    char* error = nullptr;
    if (read && sqlite3_exec(m_db, kSelectBest, AppendHighscoreRow, this, &error) != SQLITE_OK)
    {
        ReportDatabaseError(error != nullptr ? error : sqlite3_errmsg(m_db), kReason);
        sqlite3_free(error);
        read = false;
    }
    if (began)
    {
        read = End(m_db, read, kReason);
    }
    if (!read)
    {
        m_rows.clear();
        m_rows.push_back(kErrorRow);
    }
    return m_rows;
}

bool CDBConnection::StorePractice(std::string name, const std::vector<PracticeFact>& facts)
{
    m_busy = false;
    name = ScoreText::SanitizeName(name);
    if (m_db == nullptr || name == ScoreText::kNoName || facts.empty())
    {
        return false;
    }
    constexpr const char* kReason = "Kann Lernstand nicht schreiben";
    if (!PracticeRules::IsPossibleGame(facts))
    {
        ReportDatabaseError("practice that no game can have made", kReason);
        return false;
    }
    {
        const ScoreSchema::CStatementBound bound(m_db);
        if (!BeginChecked(m_db, kBeginWrite, kReason))
        {
            m_busy = IsBusy(m_db);
            return false;
        }
        bool stored = PracticeTable::Store(m_db, ScoreTable::kNoAccount, name, facts,
                                           static_cast<long long>(SharedRandom::Now()));
        if (!stored)
        {
            m_busy = IsBusy(m_db);
            ReportDatabaseError(sqlite3_errmsg(m_db), kReason);
        }
        if (!End(m_db, stored, kReason, &m_busy))
        {
            return false;
        }
    }
    // The rows beyond the bound go in a transaction of their own: a prune that runs out of
    // time costs nothing of the game just stored, and goes on at the next store.
    {
        const ScoreSchema::CStatementBound bound(m_db);
        if (sqlite3_exec(m_db, kBeginWrite, nullptr, nullptr, nullptr) == SQLITE_OK)
        {
            const bool pruned = PracticeTable::Prune(m_db, ScoreTable::kNoAccount,
                                                     ScoreTable::kPracticeRowLimit, true);
            sqlite3_exec(m_db, pruned ? kCommit : kRollback, nullptr, nullptr, nullptr);
        }
    }
    ScorePath::Persist();
    return true;
}

bool CDBConnection::GetPractice(std::string name, ProblemKind kind, int range,
                                PracticeTotals& totals, long long since)
{
    totals = PracticeTotals();
    if (m_db == nullptr)
    {
        return false;
    }
    name = ScoreText::SanitizeName(name);
    constexpr const char* kReason = "Kann Lernstand nicht lesen";
    const ScoreSchema::CStatementBound bound(m_db);
    if (!BeginChecked(m_db, kBeginRead, kReason))
    {
        return false;
    }
    bool read = PracticeTable::Read(m_db, name, kind, range, since, false, totals);
    if (!read)
    {
        ReportDatabaseError(sqlite3_errmsg(m_db), kReason);
        totals = PracticeTotals();
    }
    return End(m_db, read, kReason);
}

bool CDBConnection::GetLearning(std::string name, ProblemKind kind,
                                std::vector<PracticeFact>& facts)
{
    facts.clear();
    if (m_db == nullptr)
    {
        return false;
    }
    name = ScoreText::SanitizeName(name);
    constexpr const char* kReason = "Kann Lernstand nicht lesen";
    const ScoreSchema::CStatementBound bound(m_db);
    if (!BeginChecked(m_db, kBeginRead, kReason))
    {
        return false;
    }
    const bool read = PracticeTable::ReadKind(m_db, name, kind, facts);
    if (!read)
    {
        ReportDatabaseError(sqlite3_errmsg(m_db), kReason);
        facts.clear();
    }
    return End(m_db, read, kReason);
}

bool CDBConnection::ClearAll()
{
    if (m_db == nullptr)
    {
        return false;
    }
    constexpr const char* kReason = "Kann Spieldaten nicht leeren";
    const ScoreSchema::CStatementBound bound(m_db);
    if (!BeginChecked(m_db, kBeginWrite, kReason))
    {
        return false;
    }
    bool cleared =
        sqlite3_exec(m_db, ScoreTable::kDeleteScores, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(m_db, ScoreTable::kDeletePractice, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!cleared)
    {
        ReportDatabaseError(sqlite3_errmsg(m_db), kReason);
    }
    cleared = End(m_db, cleared, kReason);
    if (cleared)
    {
        ScorePath::Persist();
    }
    return cleared;
}

bool CDBConnection::GetOverview(std::vector<OverviewRow>& rows)
{
    rows.clear();
    if (m_db == nullptr)
    {
        return false;
    }
    constexpr const char* kReason = "Kann \xdc"
                                    "bersicht nicht lesen";
    const ScoreSchema::CStatementBound bound(m_db);
    if (!BeginChecked(m_db, kBeginRead, kReason))
    {
        return false;
    }
    const bool read = PracticeTable::ReadOverview(m_db, ScoreTable::kMostOverviewNames, rows);
    if (!read)
    {
        ReportDatabaseError(sqlite3_errmsg(m_db), kReason);
    }
    if (!End(m_db, read, kReason))
    {
        rows.clear();
        return false;
    }
    return true;
}
