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

// The practice record: one row per player name, kind of problem and its two numbers as
// shown, with how often the problem was shown, answered and fell on a horse, the sum and the
// slowest of its answer times in milliseconds, and the stamp of the store that last touched
// it (one more than the highest before it). No rowid: the key is the table, and the schema
// holds no index beside it.
constexpr const char* kCreatePractice =
    "create table if not exists practice (name TEXT NOT NULL, kind INTEGER NOT NULL, lhs "
    "INTEGER NOT NULL, rhs INTEGER NOT NULL, shown INTEGER NOT NULL, answered INTEGER NOT "
    "NULL, fell INTEGER NOT NULL, total_ms INTEGER NOT NULL, slowest_ms INTEGER NOT NULL, "
    "stamp INTEGER NOT NULL, PRIMARY KEY (name, kind, lhs, rhs)) WITHOUT ROWID;";
// The stamp of the next store.
constexpr const char* kNextPracticeStamp = "select coalesce(max(stamp), 0) + 1 from practice;";
// Adds one game's counts of one problem: name, kind, lhs, rhs, shown, answered, fell,
// total_ms, slowest_ms and stamp bound as parameters 1 to 10.
constexpr const char* kStorePractice =
    "insert into practice (name, kind, lhs, rhs, shown, answered, fell, total_ms, slowest_ms, "
    "stamp) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) on conflict (name, kind, lhs, rhs) "
    "do update set shown = shown + excluded.shown, answered = answered + excluded.answered, "
    "fell = fell + excluded.fell, total_ms = total_ms + excluded.total_ms, slowest_ms = "
    "max(slowest_ms, excluded.slowest_ms), stamp = excluded.stamp;";
// The most rows the practice table keeps (a few hundred kilobytes): after a store, the rows
// whose stamp is oldest go until no more are left; the bound is parameter 1.
constexpr int kPracticeRowLimit = 20000;
constexpr const char* kPrunePractice =
    "delete from practice where (name, kind, lhs, rhs) in (select name, kind, lhs, rhs from "
    "practice order by stamp limit max(0, (select count(*) from practice) - ?1));";
// One player's totals of one kind: how many problems, shown, answered, fell, the answer
// times' sum; name and kind bound as parameters 1 and 2.
constexpr const char* kPracticeTotals =
    "select count(*), coalesce(sum(shown), 0), coalesce(sum(answered), 0), coalesce(sum(fell), "
    "0), coalesce(sum(total_ms), 0) from practice where name = ?1 and kind = ?2;";
// One player's problems of one kind whose two table numbers (the two numbers of a sum, a
// product, a quotient's divisor and result, a difference's subtrahend and result) are both
// within parameter 3, the hardest first (fell most often, never answered, slowest mean);
// at most parameter 4 of them.
constexpr const char* kPracticeFacts =
    "select lhs, rhs, shown, answered, fell, total_ms, slowest_ms from practice where name = ?1 "
    "and kind = ?2 and rhs <= ?3 and (case when kind = 1 then lhs - rhs when kind = 3 then lhs "
    "/ rhs else lhs end) <= ?3 order by fell desc, answered = 0 desc, total_ms / max(answered, "
    "1) desc, lhs, rhs limit ?4;";
// Empties the practice record (the scores table's own is kDeleteScores).
constexpr const char* kDeletePractice = "delete from practice;";
constexpr const char* kDeleteScores = "delete from scores;";

// A table the database may hold: its name, its definition as SQLite keeps it (white space
// aside) and the statement that makes it where it is missing.
struct KnownTable
{
    const char* m_name;
    const char* m_definition;
    const char* m_create;
};

// Every table of the database, and nothing else may be in it.
constexpr KnownTable kKnownTables[] = {
    {"scores", "CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0)",
     kCreateTable},
    {"practice",
     "CREATE TABLE practice (name TEXT NOT NULL, kind INTEGER NOT NULL, lhs INTEGER NOT NULL, "
     "rhs INTEGER NOT NULL, shown INTEGER NOT NULL, answered INTEGER NOT NULL, fell INTEGER "
     "NOT NULL, total_ms INTEGER NOT NULL, slowest_ms INTEGER NOT NULL, stamp INTEGER NOT "
     "NULL, PRIMARY KEY (name, kind, lhs, rhs)) WITHOUT ROWID",
     kCreatePractice},
};
} // namespace ScoreTable
