// ScoreKeeper: the one request that a run of the score keeper (quorbel-scores) serves on the
// shared score database. The installed game cannot reach the score files itself; it starts
// the keeper, which runs set-group-ID games, for every look at or change of the table.
// Requests, each given as the keeper's arguments:
//   check              open the database (making a missing table) and check it
//   store NAME SCORE   store one finished game; the name is sanitised as the game does it and
//                      may then be at most ScoreText::kLongestTypedName bytes long; the table
//                      keeps the best 1,000 games
//   list COUNT         the COUNT (1 to 100) best games, one "<score>\t<name>" line each,
//                      best first
//   practice NAME FACT...       add one game's practice to NAME's record, one word a problem
//                               (learn/PracticeRules.h), each possible for one game, no
//                               problem twice, at most PracticeRules::kMostFacts
//   lernstand NAME KIND RANGE   NAME's record of KIND (0 to 3) for the Lernstand page, RANGE
//                               10, 20 or 99: a line "<problems>\t<shown>\t<answered>\t<fell>
//                               \t<ms>" of totals, then one "<left>\t<right>\t<shown>\t
//                               <answered>\t<fell>\t<ms>\t<slowest ms>" line a problem
//   overview COUNT     the COUNT (1 to ScoreTable::kMostOverviewNames) most recently
//                      practised names with a record (PracticeTable::ReadOverview), one
//                      "<seen>\t<green>\t<yellow>\t<red>\t...\t<name>" line each: the last
//                      practice, then three counts for each kind 0 to 3, then the name
//   clear              empty both tables (only when root started the keeper)
// The database file is made by the installer alone; a keeper makes none. Every request
// accepts nothing but the game's two tables (the scores and the practice record) in it: any
// other schema is a database fault, and nothing in it is read. A request waits at most 5 s
// for another keeper's lock, in all, and then fails with SQLite's "database is locked".
#pragma once

namespace ScoreKeeper
{
// The keeper's exit codes. A failure also writes one message line to the standard error
// stream: for the two database cases SQLite's own text (or the keeper's about the schema).
enum EExit
{
    KEEPER_DONE = 0,           // the request was served
    KEEPER_NO_DATABASE = 1,    // the database file could not be opened
    KEEPER_DATABASE_FAULT = 2, // it was opened, but its schema or the statement failed
    KEEPER_BAD_REQUEST = 3,    // the request was refused before the database was touched
};

// Serves the request made of `count` words on the database file at `databasePath` for the
// caller's `account` (its real user ID), which owns the practice rows it writes; no request
// changes or removes another account's rows but root's clear. `callerIsRoot` allows the
// clear request. Returns the exit code.
int Serve(int count, const char* const* words, const char* databasePath, bool callerIsRoot,
          long long account);
// The same for the account of the process's real user ID.
int Serve(int count, const char* const* words, const char* databasePath, bool callerIsRoot);
} // namespace ScoreKeeper
