// ScoreKeeper: reads the request, opens the score database through a name that may not be a
// link, accepts only the one expected table in it and runs the one statement. This is all the
// code that runs with the games group; it is kept small enough to read in one sitting.
#include "keeper/ScoreKeeper.h"

#include "scores/PracticeRules.h"
#include "scores/PracticeTable.h"
#include "scores/ScoreSchema.h"
#include "scores/ScoreTable.h"
#include "scores/ScoreText.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Two games ending at the same moment: the second keeper waits this long for the first.
constexpr int kBusyTimeoutMs = 5000;
// The score files: the games group reads and writes them, nobody else.
constexpr mode_t kFileMode = 0660;

constexpr const char* kUsage =
    "usage: quorbel-scores check | store NAME SCORE | list COUNT | clear (root only)";
constexpr const char* kSelectBest = "select name, score from scores order by score desc limit ?;";

enum ERequest
{
    REQUEST_CHECK,
    REQUEST_STORE,
    REQUEST_LIST,
    REQUEST_CLEAR,
    REQUEST_PRACTICE,
    REQUEST_LERNSTAND
};

struct Request
{
    ERequest m_kind = REQUEST_CHECK;
    std::string m_name;                // sanitised
    int m_number = 0;                  // the score to store, or how many games to list
    std::vector<PracticeFact> m_facts; // the practice to add
    ProblemKind m_problemKind = PK_PLUS;
    int m_range = 0;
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

// The practice words of one game: each a possible fact, no problem twice, not too many.
bool ParseFacts(int count, const char* const* words, std::vector<PracticeFact>& facts)
{
    if (count < 1 || static_cast<std::size_t>(count) > PracticeRules::kMostFacts)
    {
        return false;
    }
    std::set<std::tuple<int, int, int>> problems;
    for (int i = 0; i < count; ++i)
    {
        PracticeFact fact;
        if (!PracticeRules::FromWord(words[i], fact) || !PracticeRules::IsPossible(fact) ||
            !problems.insert({fact.m_kind, fact.m_left, fact.m_right}).second)
        {
            return false;
        }
        facts.push_back(fact);
    }
    return true;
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
        return ParseInteger(words[2], request.m_number);
    }
    if (kind == "list" && count == 2)
    {
        request.m_kind = REQUEST_LIST;
        return ParseInteger(words[1], request.m_number) && request.m_number > 0;
    }
    if (kind == "practice" && count >= 3)
    {
        request.m_kind = REQUEST_PRACTICE;
        request.m_name = ScoreText::SanitizeName(words[1]);
        return request.m_name != ScoreText::kNoName &&
               ParseFacts(count - 2, words + 2, request.m_facts);
    }
    int problemKind = 0;
    if (kind == "lernstand" && count == 4 && ParseInteger(words[2], problemKind) &&
        problemKind >= PK_PLUS && problemKind <= PK_DIVIDE &&
        ParseInteger(words[3], request.m_range))
    {
        request.m_kind = REQUEST_LERNSTAND;
        request.m_name = ScoreText::SanitizeName(words[1]);
        request.m_problemKind = static_cast<ProblemKind>(problemKind);
        return request.m_range == 10 || request.m_range == 20 || request.m_range == 99;
    }
    if (kind == "clear" && count == 1 && callerIsRoot)
    {
        request.m_kind = REQUEST_CLEAR;
        return true;
    }
    return false;
}

// Makes a missing database file readable and writable for the folder's group, through one
// descriptor that follows no link. SQLite would make it with the caller's umask, which may
// shut out every other player's keeper; the journal it makes beside the database later
// takes the database file's mode.
void CreateMissingFile(const char* path)
{
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd >= 0)
    {
        fchmod(fd, kFileMode);
        close(fd);
    }
}

std::string Column(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Appends one column of a listed row (NULL as empty text); a control character would break
// the line, so it shows as '?'.
void AppendColumn(sqlite3_stmt* statement, int column, std::string& listing)
{
    for (const char c : Column(statement, column))
    {
        const auto byte = static_cast<unsigned char>(c);
        listing.push_back(byte < 0x20 || byte == 0x7f ? '?' : c);
    }
}

// Writes a listing gathered while the database was open; false with the reason in `error`.
bool WriteListing(const std::string& listing, std::string& error)
{
    if (std::fputs(listing.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
    {
        error = std::string("cannot write the list: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// The practice requests, each in one transaction: the record grows by a whole game or not
// at all, and a listing reads one state of it.
bool RunPractice(sqlite3* db, const Request& request, std::string& error)
{
    const bool store = request.m_kind == REQUEST_PRACTICE;
    PracticeTotals totals;
    bool served = sqlite3_exec(db, store ? "begin immediate;" : "begin;", nullptr, nullptr,
                               nullptr) == SQLITE_OK;
    served = served && (store ? PracticeTable::Store(db, request.m_name, request.m_facts)
                              : PracticeTable::Read(db, request.m_name, request.m_problemKind,
                                                    request.m_range, totals));
    served = served && sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!served)
    {
        error = sqlite3_errmsg(db);
        sqlite3_exec(db, "rollback;", nullptr, nullptr, nullptr);
        return false;
    }
    if (store)
    {
        return true;
    }
    std::string listing = std::to_string(totals.m_facts) + '\t' + std::to_string(totals.m_shown) +
                          '\t' + std::to_string(totals.m_answered) + '\t' +
                          std::to_string(totals.m_fell) + '\t' + std::to_string(totals.m_totalMs) +
                          '\n';
    for (const PracticeFact& fact : totals.m_listed)
    {
        for (const long long value :
             {static_cast<long long>(fact.m_left), static_cast<long long>(fact.m_right),
              fact.m_shown, fact.m_answered, fact.m_fell, fact.m_totalMs})
        {
            listing += std::to_string(value) + '\t';
        }
        listing += std::to_string(fact.m_slowestMs) + '\n';
    }
    return WriteListing(listing, error);
}

// Runs the request's statement; false with SQLite's text in `error`.
bool Run(sqlite3* db, const Request& request, std::string& error)
{
    if (request.m_kind == REQUEST_CHECK)
    {
        return true;
    }
    if (request.m_kind == REQUEST_PRACTICE || request.m_kind == REQUEST_LERNSTAND)
    {
        return RunPractice(db, request, error);
    }
    if (request.m_kind == REQUEST_CLEAR &&
        sqlite3_exec(db, ScoreTable::kDeletePractice, nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        error = sqlite3_errmsg(db);
        return false;
    }
    const char* sql = request.m_kind == REQUEST_STORE  ? ScoreTable::kInsertScore
                      : request.m_kind == REQUEST_LIST ? kSelectBest
                                                       : ScoreTable::kDeleteScores;
    sqlite3_stmt* statement = nullptr;
    bool bound = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    if (bound && request.m_kind == REQUEST_STORE)
    {
        bound = sqlite3_bind_text(statement, 1, request.m_name.c_str(), -1, SQLITE_TRANSIENT) ==
                    SQLITE_OK &&
                sqlite3_bind_int(statement, 2, request.m_number) == SQLITE_OK;
    }
    else if (bound && request.m_kind == REQUEST_LIST)
    {
        bound = sqlite3_bind_int(statement, 1, request.m_number) == SQLITE_OK;
    }
    // A listing is gathered first and written once the statement has ended: a caller who
    // does not read it cannot hold the database's lock and so stall the other players.
    std::string listing;
    int step = bound ? sqlite3_step(statement) : SQLITE_ERROR;
    for (; step == SQLITE_ROW; step = sqlite3_step(statement))
    {
        AppendColumn(statement, 1, listing);
        listing.push_back('\t');
        AppendColumn(statement, 0, listing);
        listing.push_back('\n');
    }
    if (step != SQLITE_DONE)
    {
        error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return step == SQLITE_DONE && WriteListing(listing, error);
}
} // namespace

namespace ScoreKeeper
{
int Serve(int count, const char* const* words, const char* databasePath, bool callerIsRoot)
{
    Request request;
    if (!ParseRequest(count, words, callerIsRoot, request))
    {
        std::fprintf(stderr, "%s\n", kUsage);
        return KEEPER_BAD_REQUEST;
    }
    CreateMissingFile(databasePath);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK)
    {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return KEEPER_NO_DATABASE;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The file is shared by every player: its content is read as untrusted.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Temporary tables and statement journals stay in memory, so SQLite makes no file outside
    // the score folder. Writes go through a rollback journal beside the database; a database
    // that an earlier version left in write-ahead-log mode goes back to it as soon as no one
    // else has it open (until then the keeper uses the log).
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);

    std::string error;
    const ScoreSchema::StatementBound bound(db);
    const bool served = ScoreSchema::Check(db, error) && Run(db, request, error);
    if (!served)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    sqlite3_close(db);
    return served ? KEEPER_DONE : KEEPER_DATABASE_FAULT;
}
} // namespace ScoreKeeper
