// PracticeTable: the statements on the practice record (ScoreTable::kCreatePractice) that
// both ways to the score database run: adding one game's practice under an account, keeping
// an account within its number of rows, reading one player's record of one kind, the
// overview of every player's record, and moving the rows of an earlier version's record. Each runs
// inside a transaction the caller opened, with the schema checked, and leaves ending it to the
// caller. Nothing read from the file is trusted: a row that no game can have made
// (PracticeRules::IsSound) is skipped, and removed where the caller writes, and every sum saturates
// instead of overflowing.
#pragma once

#include "learn/OverviewRow.h"
#include "learn/PracticeFact.h"

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <vector>

namespace PracticeTable
{
// At most this many rows go in one step of the pruning.
constexpr int kPruneStep = 20000;

// One row of the record: the player's (sanitised) name, the account that wrote it, the
// stamp of its last store and the problem with its counts and state.
struct Row
{
    std::string m_name;
    long long m_owner = 0;
    long long m_stamp = 0;
    PracticeFact m_fact;
};

// Adds every fact under the name for the account at calendar second `now`, with one new
// stamp of the account: each problem's row of the account grows by the game, or a new one
// starts from the state the problem last had under the name (from any account). Rows of the
// problems met that no game can have made are removed. False when a statement fails. The
// facts are not checked here.
bool Store(sqlite3* db, long long owner, const std::string& name,
           const std::vector<PracticeFact>& facts, long long now);
// Deletes the account's least recently stored rows beyond `limit`, at most kPruneStep of
// them (in the order of the key where the account holds a whole step more, which no game
// makes: sorting such a table would take too long); with `othersToo` (the game's own
// connection, the only writer it knows of) then also at most kPruneStep rows of any other
// account. A huge table so shrinks over a few requests.
// False when a statement fails (for example, interrupted by the statement bound).
bool Prune(sqlite3* db, long long owner, int limit, bool othersToo);
// The name's record of one kind: its totals, its problems with both table numbers within
// `range` (the hardest first, at most PracticeRules::kMostListed) and how many of those
// became known since calendar second `since` (none asked for when it is 0). The rows of
// several accounts for one problem count as one. With `removeUnsound`, rows that no game
// can have made are deleted as they are found. False when a statement fails.
bool Read(sqlite3* db, const std::string& name, ProblemKind kind, int range, long long since,
          bool removeUnsound, PracticeTotals& totals);
// Every problem of the kind in the name's record, with its counts and state (the rows of
// several accounts joined), in the order of the numbers. False when a statement fails.
bool ReadKind(sqlite3* db, const std::string& name, ProblemKind kind,
              std::vector<PracticeFact>& facts);
// Replaces an earlier version's practice table (ScoreTable::kEarlierPractice) by the
// record: each of its rows that one of its games can have made, with no account, the state
// its counts speak for (Learning::FromCounts) and its stamp. False with SQLite's text in
// `error`.
bool MoveEarlierRows(sqlite3* db, std::string& error);

// The row at a statement's step whose columns are ScoreTable's practice columns in order. A
// number beyond int in an int field, and any column that holds no integer, reads as a value
// out of every bound, so the row is not sound.
Row RowAt(sqlite3_stmt* statement);
// Writes one row whole (a new one, or one with the same key replaced); false when it fails.
bool Put(sqlite3* db, const Row& row);

// Every row of the practice table that the record can hold (an owner and a stamp within
// their bounds and a fact PracticeRules::IsSound takes, each column of the type the game
// writes; with `earlier`, the table of ScoreTable::kEarlierPractice, each row taken as
// MoveEarlierRows takes it), at most `limit` of them: those stored last (the highest
// stamps), in no order. `unsound` counts the rows skipped, `beyond` the sound rows past the
// limit. False when a statement fails; `rows` then holds the best of the rows read so far.
bool ReadSoundRows(sqlite3* db, bool earlier, std::size_t limit, std::vector<Row>& rows,
                   long long& unsound, long long& beyond);
// The overview of every name with a record, the most recently practised first (names
// practised at the same second by their bytes), at most `most` of them: each name's last
// practice (the largest `seen` of its rows) and for each kind how many of its problems are
// green, yellow and red (Learning::MasteryOf), the rows of several accounts for one problem
// joined into one. Rows that no game can have made are skipped, and so are names that are
// no text, hold a NUL or are longer than any sanitised name; a name with no row left is not
// listed. Reads the table once in the order of its key and keeps at most twice `most` names
// at a time. False when a statement fails.
bool ReadOverview(sqlite3* db, int most, std::vector<OverviewRow>& rows);
} // namespace PracticeTable
