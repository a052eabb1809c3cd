// CDBConnection, the direct way: the game itself opens the score database and its table with
// SQLite, stores finished games through a prepared statement and reads the three best games
// as display rows. Every failure is written to the standard error stream as a two-line
// report; none of them is fatal. The way of a game run from its build folder, of Windows and
// of the browser; the installed Linux game goes through the score keeper instead
// (CDBConnectionKeeper.cpp), and the build compiles one of the two files.
#include "scores/CDBConnection.h"

#include "scores/DatabaseError.h"
#include "scores/ScorePath.h"
#include "scores/ScoreTable.h"
#include "scores/ScoreText.h"

namespace
{
constexpr const char* kWriteAheadLog = "PRAGMA journal_mode=WAL;";
constexpr const char* kSelectBest = "select name, score from scores order by score desc limit 3;";

// Two concurrent games on one machine wait this long for each other's write.
constexpr int kBusyTimeoutMs = 5000;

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
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK)
    {
        ReportDatabaseError(sqlite3_errmsg(m_db), "SQLite Datenbankfehler");
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // The file may have been written by anyone who ran the game; read it as untrusted.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Write-ahead logging, with the log kept when the last connection closes: the log and
    // its shared-memory index are opened with the database by the first statement below
    // and held for the connection's life, so no later write, crash recovery or close
    // creates or deletes a file beside the database. A database that cannot switch stays
    // in its journal mode; the create statement below reports a file that cannot be read
    // at all.
    int persistLog = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persistLog);
    sqlite3_exec(m_db, kWriteAheadLog, nullptr, nullptr, nullptr);

    char* error = nullptr;
    if (sqlite3_exec(m_db, ScoreTable::kCreateTable, nullptr, nullptr, &error) != SQLITE_OK)
    {
        ReportDatabaseError(error != nullptr ? error : sqlite3_errmsg(m_db),
                            "Kann Datenbanktabelle nicht anlegen");
        sqlite3_free(error);
    }
    return true;
}

bool CDBConnection::InsertScore(std::string name, int score)
{
    if (m_db == nullptr)
    {
        return false;
    }
    name = ScoreText::SanitizeName(name);

    sqlite3_stmt* statement = nullptr;
    const bool stored =
        sqlite3_prepare_v2(m_db, ScoreTable::kInsertScore, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_bind_int(statement, 2, score) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_DONE;
    if (!stored)
    {
        ReportDatabaseError(sqlite3_errmsg(m_db), "Kann Highscore nicht schreiben");
    }
    sqlite3_finalize(statement);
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
    char* error = nullptr;
    if (sqlite3_exec(m_db, kSelectBest, AppendHighscoreRow, this, &error) != SQLITE_OK)
    {
        ReportDatabaseError(error != nullptr ? error : sqlite3_errmsg(m_db),
                            "Kann Highscore nicht ermitteln");
        sqlite3_free(error);
        m_rows.clear();
        m_rows.push_back(kErrorRow);
    }
    return m_rows;
}
