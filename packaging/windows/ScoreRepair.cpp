// ScoreRepair: reading a copy of the score database on one connection and writing the rows
// worth keeping into a fresh one on another (see ScoreRepair.h).
#include "ScoreRepair.h"

#include "scores/ScoreSchema.h"
#include "scores/ScoreTable.h"

#include <sqlite3.h>

#include <algorithm>

namespace
{
// Everything passes through one Contents value held in memory: Read fills it from the old file,
// IsSound judges it, and Write turns it into rows and report lines. Read takes the schema first,
// because the tables recognised there decide which rows are read at all. Problems in the old file
// become findings, flags and counts instead of stopping the run, so a partly readable file still
// yields what was read. Write puts the rows in with a single transaction and touches the report
// only once the fresh file is committed and closed.
constexpr const char* kSchema = "select type, name, sql from sqlite_schema;";
// ReadScores takes the columns by position: 0 id, 1 name, 2 score. The rows come in no set order,
// so the best ones are picked in memory.
constexpr const char* kScoreRows = "select id, name, score from scores;";
// The old id is written too, so that equal scores keep the order Better gives them.
constexpr const char* kPutScore = "insert into scores (id, name, score) values (?1, ?2, ?3);";

// A text out of the file, fit for the report: letters, digits, spaces and a few signs only,
// and short.
std::string Printable(const unsigned char* text)
{
    constexpr std::size_t kMaxShown = 40;
    std::string shown;
    // Ends at the NUL or after 40 bytes, whichever comes first; a null text gives an empty string.
    for (const unsigned char* c = text; c != nullptr && *c != '\0' && shown.size() < kMaxShown; ++c)
    {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                           (*c >= '0' && *c <= '9') || *c == '_' || *c == '-' || *c == ' ' ||
                           *c == '.' || *c == ',' || *c == ':';
        shown.push_back(plain ? static_cast<char>(*c) : '?');
    }
    return shown;
}

std::string Printable(const std::string& text)
{
    return Printable(reinterpret_cast<const unsigned char*>(text.c_str()));
}

std::string Text(sqlite3_stmt* statement, int column)
{
    // SQLite hands the text over as UTF-8 whatever the file's encoding. The pointer holds only
    // until the next step or finalize, hence the copy; NULL becomes an empty string and the text
    // ends at its first NUL.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Opens a file of the helper's own, read as untrusted.
sqlite3* OpenUntrusted(const std::string& path)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is a failure, not a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK)
    {
        // A failed open usually still leaves a handle that has to be closed; closing a null one
        // does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return db;
}

// The better of two scores first: the higher, then the one stored first.
bool Better(const ScoreRepair::Score& a, const ScoreRepair::Score& b)
{
    // With 50 points each, id 3 comes before id 7. Two rows equal in both fields give false either
    // way, as the heap functions require.
    return a.m_score != b.m_score ? a.m_score > b.m_score : a.m_id < b.m_id;
}

// The best kMostScores rows of the scores table that have an integer score and a text name.
bool ReadScores(sqlite3* db, ScoreRepair::Contents& contents)
{
    sqlite3_stmt* statement = nullptr;
    // The result of the prepare starts the loop: if it fails, the loop is skipped, finalize gets a
    // null statement, which is allowed, and the function returns false.
    int step = sqlite3_prepare_v2(db, kScoreRows, -1, &statement, nullptr);
    // A heap whose first row is the worst kept: a better row takes its place.
    std::vector<ScoreRepair::Score>& kept = contents.m_scores;
    while (step == SQLITE_OK || step == SQLITE_ROW)
    {
        step = sqlite3_step(statement);
        if (step != SQLITE_ROW)
        {
            continue;
        }
        // SQLite can store a value of another type than the column declares, so the types are
        // checked for every row. This has to come before the values are read, since reading a text
        // as a number would quietly convert it.
        if (sqlite3_column_type(statement, 0) != SQLITE_INTEGER ||
            sqlite3_column_type(statement, 1) != SQLITE_TEXT ||
            sqlite3_column_type(statement, 2) != SQLITE_INTEGER)
        {
            ++contents.m_unsoundScores;
            continue;
        }
        ScoreRepair::Score row{sqlite3_column_int64(statement, 0), Text(statement, 1),
                               sqlite3_column_int64(statement, 2)};
        if (kept.size() < ScoreRepair::kMostScores)
        {
            kept.push_back(std::move(row));
            // Better stands where the heap expects "less", so the front is the row that no other
            // kept row is worse than.
            std::push_heap(kept.begin(), kept.end(), Better);
            continue;
        }
        // Once the heap is full, each further sound row costs exactly one row, either itself or
        // the one it replaces. With 1003 sound rows the count ends at 3.
        ++contents.m_beyondScores;
        if (Better(row, kept.front()))
        {
            // Moves the worst row to the back, where the new one overwrites it and is then sifted
            // in. The size stays at kMostScores and the vector is left in heap order, not sorted.
            std::pop_heap(kept.begin(), kept.end(), Better);
            kept.back() = std::move(row);
            std::push_heap(kept.begin(), kept.end(), Better);
        }
    }
    sqlite3_finalize(statement);
    // Only SQLITE_DONE means the end of the table was reached. After an error or an interrupted
    // statement the rows kept so far stay in `contents`.
    return step == SQLITE_DONE;
}

// What the file's schema holds: the game's tables found, and a finding for anything else.
bool ReadSchema(sqlite3* db, ScoreRepair::Contents& contents, bool& earlierPractice)
{
    // Relies on the order of kKnownTables: scores first, practice second.
    const ScoreTable::KnownTable& scores = ScoreTable::kKnownTables[0];
    const ScoreTable::KnownTable& practice = ScoreTable::kKnownTables[1];
    // Assumed until an entry proves otherwise. If the reading breaks off this may still be true,
    // so it counts only together with m_readable.
    contents.m_onlyGameTables = true;
    sqlite3_stmt* statement = nullptr;
    int step = sqlite3_prepare_v2(db, kSchema, -1, &statement, nullptr);
    while (step == SQLITE_OK || step == SQLITE_ROW)
    {
        step = sqlite3_step(statement);
        if (step != SQLITE_ROW)
        {
            continue;
        }
        const std::string type = Text(statement, 0);
        const std::string name = Text(statement, 1);
        const std::string sql = Text(statement, 2);
        const bool table = type == "table";
        // Name and definition must both match: a table called scores with other columns falls
        // through to the last branch and its rows are never read. The m_had flags let each table
        // be recognised once, so a second entry of the same name is reported as foreign.
        if (table && !contents.m_hadScores && name == scores.m_name &&
            ScoreSchema::SameDefinition(sql.c_str(), scores.m_definition))
        {
            contents.m_hadScores = true;
        }
        else if (table && !contents.m_hadPractice && name == practice.m_name &&
                 ScoreSchema::SameDefinition(sql.c_str(), practice.m_definition))
        {
            contents.m_hadPractice = true;
        }
        else if (table && !contents.m_hadPractice && name == practice.m_name &&
                 ScoreSchema::SameDefinition(sql.c_str(), ScoreTable::kEarlierPractice))
        {
            contents.m_hadPractice = true;
            // Tells Read to have the rows read in the earlier layout. Clearing m_onlyGameTables as
            // well makes IsSound refuse the file, so that it is rebuilt with the present
            // definition.
            earlierPractice = true;
            contents.m_onlyGameTables = false;
            contents.m_findings.push_back(
                "scores.db held the practice table of an earlier version: its rows moved");
        }
        else
        {
            contents.m_onlyGameTables = false;
            contents.m_findings.push_back("scores.db held a " + Printable(type) + " '" +
                                          Printable(name) + "' that is not the game's: removed");
        }
    }
    sqlite3_finalize(statement);
    return step == SQLITE_DONE;
}

std::string Rows(long long count, const char* table)
{
    return std::to_string(count) + (count == 1 ? " row of " : " rows of ") + table;
}

// The number of rows of a table of the fresh database, or -1.
long long Count(sqlite3* db, const char* table)
{
    // A table name cannot be bound as a parameter, so it is joined into the text; the callers pass
    // fixed names only.
    const std::string sql = std::string("select count(*) from ") + table + ";";
    sqlite3_stmt* statement = nullptr;
    long long count = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
    {
        count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return count;
}

bool PutScores(sqlite3* db, const std::vector<ScoreRepair::Score>& scores)
{
    sqlite3_stmt* statement = nullptr;
    // `put` carries the first failure through the loop. With no scores the result is just that of
    // the prepare.
    bool put = sqlite3_prepare_v2(db, kPutScore, -1, &statement, nullptr) == SQLITE_OK;
    for (const ScoreRepair::Score& score : scores)
    {
        if (!put)
        {
            break;
        }
        // A statement that has been stepped takes new values only after a reset; on the first
        // round this changes nothing.
        sqlite3_reset(statement);
        put = sqlite3_bind_int64(statement, 1, score.m_id) == SQLITE_OK &&
              sqlite3_bind_text(statement, 2, score.m_name.c_str(), -1, SQLITE_TRANSIENT) ==
                  SQLITE_OK &&
              sqlite3_bind_int64(statement, 3, score.m_score) == SQLITE_OK &&
              sqlite3_step(statement) == SQLITE_DONE;
    }
    sqlite3_finalize(statement);
    return put;
}
} // namespace

namespace ScoreRepair
{
Contents Read(const std::string& copy)
{
    Contents contents;
    sqlite3* db = OpenUntrusted(copy);
    if (db == nullptr)
    {
        contents.m_findings.push_back("scores.db cannot be opened as a database");
        return contents;
    }
    {
        // Sits in a block of its own so that the bound ends before the connection is closed.
        const ScoreSchema::CStatementBound bound(db, kReadLimitMs);
        sqlite3_stmt* encoding = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA encoding;", -1, &encoding, nullptr) == SQLITE_OK &&
            sqlite3_step(encoding) == SQLITE_ROW)
        {
            contents.m_encoding = Text(encoding, 0);
        }
        sqlite3_finalize(encoding);
        bool earlierPractice = false;
        contents.m_readable =
            !contents.m_encoding.empty() && ReadSchema(db, contents, earlierPractice);
        if (!contents.m_readable)
        {
            // SQLite's message may quote names out of the file, so it goes through Printable too.
            contents.m_findings.push_back("scores.db cannot be read as a database: " +
                                          Printable(sqlite3_errmsg(db)));
        }
        else
        {
            // Another encoding does not stop the reading, since Text returns UTF-8 anyway; it only
            // makes IsSound false.
            if (contents.m_encoding != "UTF-8")
            {
                contents.m_findings.push_back("scores.db is in " + Printable(contents.m_encoding) +
                                              ", not in UTF-8");
            }
            // Stays true when neither table is there, as nothing was left unread.
            contents.m_complete = true;
            if (contents.m_hadScores && !ReadScores(db, contents))
            {
                contents.m_complete = false;
                contents.m_findings.push_back("the rows of scores could not all be read: " +
                                              Printable(sqlite3_errmsg(db)));
            }
            // Tried even when the scores broke off, so damage in one table does not cost the rows
            // of the other.
            if (contents.m_hadPractice &&
                !PracticeTable::ReadSoundRows(
                    db, earlierPractice, static_cast<std::size_t>(ScoreTable::kPracticeRowLimit),
                    contents.m_practice, contents.m_unsoundPractice, contents.m_beyondPractice))
            {
                contents.m_complete = false;
                contents.m_findings.push_back("the rows of practice could not all be read: " +
                                              Printable(sqlite3_errmsg(db)));
            }
        }
    }
    sqlite3_close(db);
    return contents;
}

bool IsSound(const Contents& contents)
{
    // The m_had flags are not asked: a readable UTF-8 database without any tables is sound too.
    return contents.m_readable && contents.m_encoding == "UTF-8" && contents.m_onlyGameTables &&
           contents.m_complete && contents.m_unsoundScores == 0 && contents.m_beyondScores == 0 &&
           contents.m_unsoundPractice == 0 && contents.m_beyondPractice == 0;
}

bool Write(const std::string& fresh, const Contents& contents, std::vector<std::string>& report,
           std::string& error)
{
    sqlite3* db = OpenUntrusted(fresh);
    if (db == nullptr)
    {
        error = "the fresh database cannot be opened";
        return false;
    }
    long long scores = 0;
    long long practice = 0;
    bool written = true;
    {
        const ScoreSchema::CStatementBound bound(db, kWriteLimitMs);
        // The tables have to stand before PutScores prepares its insert, so the schema check comes
        // first. Each step runs only if the one before succeeded.
        written = ScoreSchema::Check(db, error) &&
                  sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr) == SQLITE_OK &&
                  PutScores(db, contents.m_scores);
        for (const PracticeTable::Row& row : contents.m_practice)
        {
            written = written && PracticeTable::Put(db, row);
        }
        // Skipped after a failure; closing the connection then rolls the open transaction back, so
        // no part of the rows stays.
        written = written && sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr) == SQLITE_OK;
        scores = Count(db, "scores");
        practice = Count(db, "practice");
        if (!written && error.empty())
        {
            error = sqlite3_errmsg(db);
        }
    }
    // The close stands first in the condition so that it runs after a failure as well; an earlier
    // error text is kept.
    if (sqlite3_close(db) != SQLITE_OK && written)
    {
        error = "the fresh database cannot be closed";
        written = false;
    }
    if (!written)
    {
        return false;
    }
    // A table the old file lacked gets no line, instead of one saying that 0 rows were kept.
    if (contents.m_hadScores)
    {
        report.push_back(Rows(scores, "scores") + " kept");
    }
    if (contents.m_hadPractice)
    {
        report.push_back(Rows(practice, "practice") + " kept");
    }
    const struct
    {
        long long count;
        const char* table;
        std::string why;
    } dropped[] = {
        {contents.m_unsoundScores, "scores", "no integer score or no text name"},
        {contents.m_beyondScores, "scores",
         "beyond the best " + std::to_string(kMostScores) + " scores"},
        {contents.m_unsoundPractice, "practice", "out of the bounds of any game's record"},
        {contents.m_beyondPractice, "practice",
         "beyond the " + std::to_string(ScoreTable::kPracticeRowLimit) + " stored last"},
    };
    // Kinds with nothing dropped are left out. A count of 3 for the second entry reads "3 rows of
    // scores dropped: beyond the best 1000 scores".
    for (const auto& drop : dropped)
    {
        if (drop.count > 0)
        {
            report.push_back(Rows(drop.count, drop.table) + " dropped: " + drop.why);
        }
    }
    return true;
}
} // namespace ScoreRepair
