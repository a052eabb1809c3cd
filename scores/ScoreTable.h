// The score database's SQL that both ways to it speak: the game's own connection and the
// score keeper make the same tables, store a game and its practice with the same statements
// and read the practice back with the same queries.
#pragma once

namespace ScoreTable
{
// Makes the table in an empty database; leaves an existing one alone.
constexpr const char* kCreateTable = "create table if not exists scores (id INTEGER PRIMARY "
                                     "KEY, name TEXT, score INTEGER DEFAULT 0);";
// Stores one game: the name and the score bound as parameters 1 and 2.
constexpr const char* kInsertScore = "insert into scores (name, score) values (?, ?);";

// The practice record: one row per player name, kind of problem, its two numbers as shown
// and the account that wrote it (the score keeper's caller; kNoAccount where the game opens
// the file itself, and for rows from before accounts were kept), with how often the problem
// was shown, answered and fell on a horse, the sum and the slowest of its answer times in
// milliseconds, its learning state (box, quick answers still needed, due again and known
// since, in calendar seconds), when it was last stored (calendar seconds, 0 unknown) and the
// stamp of the account's store that last touched it (one more than the account's highest
// before it). No rowid and no index: the key is the table, and finds a name's rows.
constexpr const char* kCreatePractice =
    "create table if not exists practice (name TEXT NOT NULL, kind INTEGER NOT NULL, lhs "
    "INTEGER NOT NULL, rhs INTEGER NOT NULL, owner INTEGER NOT NULL, shown INTEGER NOT NULL, "
    "answered INTEGER NOT NULL, fell INTEGER NOT NULL, total_ms INTEGER NOT NULL, slowest_ms "
    "INTEGER NOT NULL, box INTEGER NOT NULL, needs INTEGER NOT NULL, due INTEGER NOT NULL, "
    "learnt INTEGER NOT NULL, seen INTEGER NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY (name, "
    "kind, lhs, rhs, owner)) WITHOUT ROWID;";
// The practice record as versions before the learning state kept it: without the account,
// the state and the time, keyed by name, kind and numbers. A database that holds it has its
// rows moved into the record above (PracticeTable::MoveEarlierRows).
constexpr const char* kEarlierPractice =
    "CREATE TABLE practice (name TEXT NOT NULL, kind INTEGER NOT NULL, lhs INTEGER NOT NULL, "
    "rhs INTEGER NOT NULL, shown INTEGER NOT NULL, answered INTEGER NOT NULL, fell INTEGER NOT "
    "NULL, total_ms INTEGER NOT NULL, slowest_ms INTEGER NOT NULL, stamp INTEGER NOT NULL, "
    "PRIMARY KEY (name, kind, lhs, rhs)) WITHOUT ROWID";

// The account of rows that no account can be told of: the game's own connection (where every
// player writes the file, on Windows and in the browser) and rows from before accounts were
// kept.
constexpr long long kNoAccount = -1;
// The largest account number the keeper records (a user ID).
constexpr long long kLargestAccount = 0xffffffffLL;
// The most rows the game's own connection keeps (a few megabytes): after a store, the rows
// whose stamp is oldest go until no more are left.
constexpr int kPracticeRowLimit = 20000;
// The most rows the score keeper keeps of one account: its least recently practised go
// first. Thirty accounts, a family's or a class's, make at most 450,000 rows (some 45 MB);
// one account can hold the whole Einmaleins with its divisions (200 problems) and the sums
// and differences up to 20 (800) for a class of a dozen children sharing it, or everything
// one child practises up to 99 that fits.
constexpr int kAccountRowLimit = 15000;
// The largest stamp kept: far beyond any number of stores.
constexpr long long kLargestStamp = 1LL << 53;
// The most names the overview of every child lists: ten pages of the overview's 20 names.
constexpr int kMostOverviewNames = 200;

// The columns of a practice row, in the order of the statements below.
#define QUORBEL_PRACTICE_COLUMNS                                                                   \
    "name, kind, lhs, rhs, owner, shown, answered, fell, total_ms, slowest_ms, box, needs, "       \
    "due, learnt, seen, stamp"

// The stamp of the next store of an account (parameter 1): one more than its highest
// stamp that is within kLargestStamp (parameter 2).
constexpr const char* kNextPracticeStamp = "select coalesce(max(stamp), 0) + 1 from practice "
                                           "where owner = ?1 and stamp <= ?2;";
// The rows of one problem of a name (name, kind, lhs, rhs as parameters 1 to 4), of every
// account, the one stored last first.
constexpr const char* kPracticeRowsOfProblem =
    "select " QUORBEL_PRACTICE_COLUMNS " from practice where name = ?1 and kind = ?2 and lhs = "
    "?3 and rhs = ?4 order by seen desc;";
// Writes one row whole: the columns bound as parameters 1 to 16.
constexpr const char* kPutPractice =
    "insert or replace into practice (" QUORBEL_PRACTICE_COLUMNS ") values (?1, ?2, ?3, ?4, "
    "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16);";
// Every row of one name and kind (parameters 1 and 2), of every account.
constexpr const char* kPracticeRowsOfKind =
    "select " QUORBEL_PRACTICE_COLUMNS " from practice where name = ?1 and kind = ?2;";
// Every row of the record as versions before the learning state kept it.
constexpr const char* kEarlierPracticeRows =
    "select name, kind, lhs, rhs, shown, answered, fell, total_ms, slowest_ms, stamp from "
    "practice;";
// How many rows an account (parameter 1) has, counted up to parameter 2 at most.
constexpr const char* kCountAccountRows =
    "select count(*) from (select 1 from practice where owner = ?1 limit ?2);";
// Deletes an account's (parameter 1) parameter-2 least recently stored rows.
constexpr const char* kPruneAccount =
    "delete from practice where (name, kind, lhs, rhs, owner) in (select name, kind, lhs, rhs, "
    "owner from practice where owner = ?1 order by stamp limit ?2);";
// Deletes parameter 2 rows of an account (parameter 1) in the order of the key, whatever
// their age: for a table far beyond any record a game keeps, where sorting by age would
// take too long.
constexpr const char* kCutAccount =
    "delete from practice where (name, kind, lhs, rhs, owner) in (select name, kind, lhs, rhs, "
    "owner from practice where owner = ?1 limit ?2);";
// At most parameter 3 rows whose account is neither of parameters 1 and 2 (the rows the
// game's own connection does not write: no account can write there but its own).
constexpr const char* kForeignAccountRows =
    "select " QUORBEL_PRACTICE_COLUMNS " from practice where owner < ?1 or (owner > ?1 and "
    "owner < ?2) or owner > ?2 limit ?3;";
// Deletes one row by its key (name, kind, lhs, rhs, owner as parameters 1 to 5).
constexpr const char* kDeletePracticeRow =
    "delete from practice where name = ?1 and kind = ?2 and lhs = ?3 and rhs = ?4 and owner = "
    "?5;";
// Empties the practice record (the scores table's own is kDeleteScores).
constexpr const char* kDeletePractice = "delete from practice;";
constexpr const char* kDeleteScores = "delete from scores;";
// Every row of the record whose name is text, name by name and each problem's rows together
// (the order of the key, so SQLite sorts nothing).
constexpr const char* kPracticeRowsByName =
    "select " QUORBEL_PRACTICE_COLUMNS " from practice where typeof(name) = 'text' order by "
    "name, kind, lhs, rhs, owner;";

#undef QUORBEL_PRACTICE_COLUMNS

// An object the database may hold: its type and name, its definition as SQLite keeps it
// (white space aside) and the statement that makes it where it is missing.
struct KnownTable
{
    const char* m_type;
    const char* m_name;
    const char* m_definition;
    const char* m_create;
};

// Every object of the database, and nothing else may be in it (an earlier version's
// practice table aside, whose rows are moved).
constexpr KnownTable kKnownTables[] = {
    {"table", "scores",
     "CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0)",
     kCreateTable},
    {"table", "practice",
     "CREATE TABLE practice (name TEXT NOT NULL, kind INTEGER NOT NULL, lhs INTEGER NOT NULL, "
     "rhs INTEGER NOT NULL, owner INTEGER NOT NULL, shown INTEGER NOT NULL, answered INTEGER "
     "NOT NULL, fell INTEGER NOT NULL, total_ms INTEGER NOT NULL, slowest_ms INTEGER NOT NULL, "
     "box INTEGER NOT NULL, needs INTEGER NOT NULL, due INTEGER NOT NULL, learnt INTEGER NOT "
     "NULL, seen INTEGER NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY (name, kind, lhs, rhs, "
     "owner)) WITHOUT ROWID",
     kCreatePractice},
};
} // namespace ScoreTable
