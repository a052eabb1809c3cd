// ScoreKeeper: reads the request, opens the score database that the installer made through a
// name that may not be a link, accepts only the one expected table in it and runs the one
// statement in a transaction, with one bounded wait for another keeper's lock. This is all
// the code that runs with the games group; it is kept small enough to read in one sitting.
#include "keeper/ScoreKeeper.h"

#include "learn/Learning.h"
#include "learn/PracticeRules.h"
#include "scores/PracticeTable.h"
#include "scores/ScoreSchema.h"
#include "scores/ScoreTable.h"
#include "scores/ScoreText.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Two games ending at the same moment: the second keeper waits this long for the first, in
// all of its statements together, well inside the 10 s that the game waits for the keeper.
constexpr int kBusyTimeoutMs = 5000;
// The longest sanitised name: the longest name the game can hold, as the sanitiser never
// makes a name longer (a German letter's two bytes become two ASCII letters).
constexpr std::size_t kLongestName = ScoreText::kLongestTypedName;
// The most games one list request shows: the game asks for 3, an administrator for 100.
constexpr int kMostListed = 100;
// The table keeps the best this many games; each store deletes the rest.
constexpr int kKeptGames = 1000;

// The requests an administrator gives by hand (the game's own are in ScoreKeeper.h).
constexpr const char* kUsage =
    "usage: quorbel-scores check | store NAME SCORE | list COUNT | clear (root only)";
constexpr const char* kSelectBest = "select name, score from scores order by score desc limit ?;";
// After a store: every game but the best kKeptGames goes, and so does any name longer than a
// sanitised one (rows an earlier version took), so that the file stays small.
constexpr const char* kPrune = "delete from scores where id not in (select id from scores "
                               "where length(name) <= ?1 order by score desc, id limit ?2);";
// With it, freed pages go back to the file system at each commit. It takes effect on an empty
// database when the first table is made, on any other one with a VACUUM.
constexpr const char* kAutoVacuum = "PRAGMA auto_vacuum = FULL;";

enum ERequest
{
    REQUEST_CHECK,
    REQUEST_STORE,
    REQUEST_LIST,
    REQUEST_CLEAR,
    REQUEST_PRACTICE,
    REQUEST_LERNSTAND,
    REQUEST_LEARNING,
    REQUEST_OVERVIEW
};

struct Request
{
    ERequest m_kind = REQUEST_CHECK;
    std::string m_name;                // sanitised
    int m_number = 0;                  // the score to store, how many games or names to list
    std::vector<PracticeFact> m_facts; // the practice to add
    ProblemKind m_problemKind = PK_PLUS;
    int m_range = 0;
    long long m_since = -1; // the Lernstand's week start, -1 for the shorter listing
};

// A decimal integer as the game writes one: digits with a leading minus when negative, no
// plus, no spaces, no leading zeros, within the range of int.
bool ParseInteger(const char* text, int& value)
{
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
    {
        return false;
    }
    value = static_cast<int>(parsed);
    return std::to_string(value) == text;
}

// The practice words of one game: each a possible fact, no problem twice, no more apples
// than one game shows (PracticeRules::IsPossibleGame).
bool ParseFacts(int count, const char* const* words, std::vector<PracticeFact>& facts)
{
    if (count < 1 || count > PracticeRules::kMostApplesPerGame)
    {
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        PracticeFact fact;
        if (!PracticeRules::FromWord(words[i], fact))
        {
            return false;
        }
        facts.push_back(fact);
    }
    return PracticeRules::IsPossibleGame(facts);
}

// A calendar second as the game's clock gives one: 0 to 2^32 - 1, digits only.
bool ParseTime(const char* text, long long& value)
{
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < 0 || parsed > 0xffffffffLL)
    {
        return false;
    }
    value = parsed;
    return std::to_string(value) == text;
}

bool ParseRequest(int count, const char* const* words, bool callerIsRoot, Request& request)
{
    if (count < 1)
    {
        return false;
    }
    const std::string kind = words[0];
    if (kind == "check" && count == 1)
    {
        request.m_kind = REQUEST_CHECK;
        return true;
    }
    if (kind == "store" && count == 3)
    {
        request.m_kind = REQUEST_STORE;
        request.m_name = ScoreText::SanitizeName(words[1]);
        return request.m_name.size() <= kLongestName && ParseInteger(words[2], request.m_number);
    }
    if (kind == "list" && count == 2)
    {
        request.m_kind = REQUEST_LIST;
        return ParseInteger(words[1], request.m_number) && request.m_number > 0 &&
               request.m_number <= kMostListed;
    }
    if (kind == "practice" && count >= 3)
    {
        request.m_kind = REQUEST_PRACTICE;
        request.m_name = ScoreText::SanitizeName(words[1]);
        return request.m_name != ScoreText::kNoName && request.m_name.size() <= kLongestName &&
               ParseFacts(count - 2, words + 2, request.m_facts);
    }
    int problemKind = 0;
    if (kind == "lernstand" && (count == 4 || count == 5) && ParseInteger(words[2], problemKind) &&
        problemKind >= PK_PLUS && problemKind <= PK_DIVIDE &&
        ParseInteger(words[3], request.m_range) &&
        (count == 4 || ParseTime(words[4], request.m_since)))
    {
        request.m_kind = REQUEST_LERNSTAND;
        request.m_name = ScoreText::SanitizeName(words[1]);
        request.m_problemKind = static_cast<ProblemKind>(problemKind);
        return request.m_name.size() <= kLongestName &&
               (request.m_range == 10 || request.m_range == 20 || request.m_range == 99);
    }
    if (kind == "learning" && count == 3 && ParseInteger(words[2], problemKind) &&
        problemKind >= PK_PLUS && problemKind <= PK_DIVIDE)
    {
        request.m_kind = REQUEST_LEARNING;
        request.m_name = ScoreText::SanitizeName(words[1]);
        request.m_problemKind = static_cast<ProblemKind>(problemKind);
        return request.m_name.size() <= kLongestName;
    }
    if (kind == "overview" && count == 2)
    {
        request.m_kind = REQUEST_OVERVIEW;
        return ParseInteger(words[1], request.m_number) && request.m_number > 0 &&
               request.m_number <= ScoreTable::kMostOverviewNames;
    }
    if (kind == "clear" && count == 1 && callerIsRoot)
    {
        request.m_kind = REQUEST_CLEAR;
        return true;
    }
    return false;
}

// The one wait of a request for another keeper's lock: every statement that finds the
// database locked waits in turns of at most 10 ms until the request's deadline, then fails
// with SQLite's "database is locked".
struct LockWait
{
    Clock::time_point m_deadline;
};

int WaitForLock(void* wait, int /*count*/)
{
    const auto left = static_cast<LockWait*>(wait)->m_deadline - Clock::now();
    if (left <= Clock::duration::zero())
    {
        return 0;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(10)));
    return 1;
}

// Appends a name to a listing. Only what the name sanitiser keeps is written, any other byte
// as '?': no control character of a row that someone else wrote reaches the reader's terminal
// or splits the listing's lines and fields.
void AppendKept(const char* text, std::string& listing)
{
    for (; text != nullptr && *text != '\0'; ++text)
    {
        const auto c = static_cast<unsigned char>(*text);
        const bool kept =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
        listing.push_back(kept ? static_cast<char>(c) : '?');
    }
}

// Appends one column of a listed row as a name (NULL as empty text).
void AppendName(sqlite3_stmt* statement, int column, std::string& listing)
{
    AppendKept(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)), listing);
}

bool Exec(sqlite3* db, const char* sql, std::string& error)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

bool Prepare(sqlite3* db, const char* sql, sqlite3_stmt*& statement)
{
    return sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
}

// Runs a prepared statement whose parameters are `bound` and finalizes it; a listed row is
// appended to `listing` as "<score>\t<name>\n". False with SQLite's text in `error`.
bool Finish(sqlite3* db, sqlite3_stmt* statement, bool bound, std::string& listing,
            std::string& error)
{
    int step = bound ? sqlite3_step(statement) : SQLITE_ERROR;
    for (; step == SQLITE_ROW; step = sqlite3_step(statement))
    {
        listing += std::to_string(sqlite3_column_int64(statement, 1));
        listing.push_back('\t');
        AppendName(statement, 0, listing);
        listing.push_back('\n');
    }
    if (step != SQLITE_DONE)
    {
        error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return step == SQLITE_DONE;
}

// Appends numbers to a listing as one line, separated by tabs.
void AppendLine(std::string& listing, std::initializer_list<long long> numbers)
{
    const char* separator = "";
    for (const long long number : numbers)
    {
        listing += separator + std::to_string(number);
        separator = "\t";
    }
    listing.push_back('\n');
}

// NAME's record of one kind and range: a line of totals, then a line a listed problem; with
// a week start, the totals end with the problems known since then and each problem with
// its state.
bool ListPractice(sqlite3* db, const Request& request, std::string& listing, std::string& error)
{
    PracticeTotals totals;
    const bool withState = request.m_since >= 0;
    if (!PracticeTable::Read(db, request.m_name, request.m_problemKind, request.m_range,
                             withState ? request.m_since : 0, true, totals))
    {
        error = sqlite3_errmsg(db);
        return false;
    }
    if (withState)
    {
        AppendLine(listing, {totals.m_facts, totals.m_shown, totals.m_answered, totals.m_fell,
                             totals.m_totalMs, totals.m_learntSince});
    }
    else
    {
        AppendLine(listing, {totals.m_facts, totals.m_shown, totals.m_answered, totals.m_fell,
                             totals.m_totalMs});
    }
    for (const PracticeFact& fact : totals.m_listed)
    {
        if (withState)
        {
            const LearningState state = Learning::StateOf(fact);
            AppendLine(listing, {fact.m_left, fact.m_right, fact.m_shown, fact.m_answered,
                                 fact.m_fell, fact.m_totalMs, fact.m_slowestMs, state.m_box,
                                 state.m_needs, state.m_due, state.m_learnt});
        }
        else
        {
            AppendLine(listing, {fact.m_left, fact.m_right, fact.m_shown, fact.m_answered,
                                 fact.m_fell, fact.m_totalMs, fact.m_slowestMs});
        }
    }
    return true;
}

// NAME's whole record of one kind for Üben: one line a problem with its counts and state.
bool ListLearning(sqlite3* db, const Request& request, std::string& listing, std::string& error)
{
    std::vector<PracticeFact> facts;
    if (!PracticeTable::ReadKind(db, request.m_name, request.m_problemKind, facts))
    {
        error = sqlite3_errmsg(db);
        return false;
    }
    for (const PracticeFact& fact : facts)
    {
        const LearningState state = Learning::StateOf(fact);
        AppendLine(listing, {fact.m_left, fact.m_right, fact.m_shown, fact.m_answered, fact.m_fell,
                             state.m_box, state.m_needs, state.m_due, state.m_learnt});
    }
    return true;
}

// Every name with a record, the most recently practised first: one line a name, its last
// practice, its green, yellow and red problems of each kind in turn, and the name last.
bool ListOverview(sqlite3* db, const Request& request, std::string& listing, std::string& error)
{
    std::vector<OverviewRow> rows;
    if (!PracticeTable::ReadOverview(db, request.m_number, rows))
    {
        error = sqlite3_errmsg(db);
        return false;
    }
    for (const OverviewRow& row : rows)
    {
        listing += std::to_string(row.m_seen);
        for (const MasteryCounts& counts : row.m_kinds)
        {
            for (const int count : {counts.m_quick, counts.m_slow, counts.m_practise})
            {
                listing += '\t' + std::to_string(count);
            }
        }
        listing.push_back('\t');
        AppendKept(row.m_name.c_str(), listing);
        listing.push_back('\n');
    }
    return true;
}

// Runs the request's statements for the caller's account; false with SQLite's text in
// `error`.
bool Run(sqlite3* db, const Request& request, long long account, std::string& listing,
         std::string& error)
{
    sqlite3_stmt* statement = nullptr;
    switch (request.m_kind)
    {
    case REQUEST_CHECK:
        return true;
    case REQUEST_STORE:
    {
        bool bound = Prepare(db, ScoreTable::kInsertScore, statement) &&
                     sqlite3_bind_text(statement, 1, request.m_name.c_str(), -1,
                                       SQLITE_TRANSIENT) == SQLITE_OK &&
                     sqlite3_bind_int(statement, 2, request.m_number) == SQLITE_OK;
        if (!Finish(db, statement, bound, listing, error))
        {
            return false;
        }
        bound = Prepare(db, kPrune, statement) &&
                sqlite3_bind_int(statement, 1, static_cast<int>(kLongestName)) == SQLITE_OK &&
                sqlite3_bind_int(statement, 2, kKeptGames) == SQLITE_OK;
        return Finish(db, statement, bound, listing, error);
    }
    case REQUEST_LIST:
    {
        const bool bound = Prepare(db, kSelectBest, statement) &&
                           sqlite3_bind_int(statement, 1, request.m_number) == SQLITE_OK;
        return Finish(db, statement, bound, listing, error);
    }
    case REQUEST_CLEAR:
        return Exec(db, ScoreTable::kDeletePractice, error) &&
               Finish(db, statement, Prepare(db, ScoreTable::kDeleteScores, statement), listing,
                      error);
    case REQUEST_PRACTICE:
        if (!PracticeTable::Store(db, account, request.m_name, request.m_facts,
                                  static_cast<long long>(std::time(nullptr))))
        {
            error = sqlite3_errmsg(db);
            return false;
        }
        return true;
    case REQUEST_LERNSTAND:
        return ListPractice(db, request, listing, error);
    case REQUEST_LEARNING:
        return ListLearning(db, request, listing, error);
    case REQUEST_OVERVIEW:
        return ListOverview(db, request, listing, error);
    }
    return false;
}

// The request in one transaction, which takes the database's write lock at once, so that the
// schema checked at its start is the one its statements meet. The statements are bounded from
// the moment the lock is held.
bool RunChecked(sqlite3* db, const Request& request, long long account, std::string& listing,
                std::string& error)
{
    if (!Exec(db, "begin immediate;", error))
    {
        return false;
    }
    bool served = false;
    {
        const ScoreSchema::CStatementBound bound(db);
        served = ScoreSchema::Check(db, error) && Run(db, request, account, listing, error) &&
                 Exec(db, "commit;", error);
    }
    if (!served)
    {
        sqlite3_exec(db, "rollback;", nullptr, nullptr, nullptr);
    }
    return served;
}

// After a practice request: the account's least recently practised rows beyond its share go,
// and so do rows from before accounts were kept beyond theirs, in a transaction of their
// own, so that a prune that runs out of time never costs the stored game. What is left goes
// at the next request.
void PruneAccount(sqlite3* db, long long account)
{
    std::string error;
    if (!Exec(db, "begin immediate;", error))
    {
        return;
    }
    bool pruned = false;
    {
        const ScoreSchema::CStatementBound bound(db);
        pruned = PracticeTable::Prune(db, account, ScoreTable::kAccountRowLimit, false) &&
                 PracticeTable::Prune(db, ScoreTable::kNoAccount, ScoreTable::kPracticeRowLimit,
                                      false) &&
                 Exec(db, "commit;", error);
    }
    if (!pruned)
    {
        sqlite3_exec(db, "rollback;", nullptr, nullptr, nullptr);
    }
}

// The number a pragma reads, or -1.
int PragmaNumber(sqlite3* db, const char* pragma)
{
    sqlite3_stmt* statement = nullptr;
    int number = -1;
    if (Prepare(db, pragma, statement) && sqlite3_step(statement) == SQLITE_ROW)
    {
        number = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return number;
}

// A database that an earlier version made without auto-vacuum is rebuilt once with it, so
// that clearing and pruning give the space back from then on. A rebuild that fails (the
// lock, the bound) is tried again at the next request; the request was served either way.
void TurnOnAutoVacuum(sqlite3* db)
{
    if (PragmaNumber(db, "PRAGMA auto_vacuum;") == 0)
    {
        const ScoreSchema::CStatementBound bound(db);
        sqlite3_exec(db, kAutoVacuum, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "VACUUM;", nullptr, nullptr, nullptr);
    }
}
} // namespace

namespace ScoreKeeper
{
int Serve(int count, const char* const* words, const char* databasePath, bool callerIsRoot)
{
    return Serve(count, words, databasePath, callerIsRoot, static_cast<long long>(getuid()));
}

int Serve(int count, const char* const* words, const char* databasePath, bool callerIsRoot,
          long long account)
{
    Request request;
    if (!ParseRequest(count, words, callerIsRoot, request))
    {
        std::fprintf(stderr, "%s\n", kUsage);
        return KEEPER_BAD_REQUEST;
    }
    // Only the installer makes the database (share-scores.sh), as root for the group: a
    // keeper that finds none makes no file and reports it.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK)
    {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return KEEPER_NO_DATABASE;
    }
    LockWait wait{Clock::now() + std::chrono::milliseconds(kBusyTimeoutMs)};
    sqlite3_busy_handler(db, &WaitForLock, &wait);
    // The file is shared by every player: its content is read as untrusted.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Temporary tables and statement journals stay in memory, so SQLite makes no file outside
    // the score folder. Writes go through a rollback journal beside the database; a database
    // that an earlier version left in write-ahead-log mode goes back to it as soon as no one
    // else has it open (until then the keeper uses the log). The installer's empty file gets
    // auto-vacuum with its table.
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);
    if (PragmaNumber(db, "PRAGMA page_count;") == 0)
    {
        sqlite3_exec(db, kAutoVacuum, nullptr, nullptr, nullptr);
    }

    // A listing is gathered first and written once the transaction has ended: a caller who
    // does not read it cannot hold the database's lock and so stall the other players.
    std::string listing;
    std::string error;
    bool served = RunChecked(db, request, account, listing, error);
    if (served && request.m_kind == REQUEST_PRACTICE)
    {
        PruneAccount(db, account);
    }
    if (served)
    {
        TurnOnAutoVacuum(db);
    }
    sqlite3_close(db);
    if (served && (std::fputs(listing.c_str(), stdout) < 0 || std::fflush(stdout) != 0))
    {
        error = std::string("cannot write the list: ") + std::strerror(errno);
        served = false;
    }
    if (!served)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    return served ? KEEPER_DONE : KEEPER_DATABASE_FAULT;
}
} // namespace ScoreKeeper
