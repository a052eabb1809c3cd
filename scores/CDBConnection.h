// CDBConnection: the one connection to the score database, an SQLite file with the table
// `scores` (id, name, score) and the practice record `practice` (scores/ScoreTable.h). It
// stores a finished game under the sanitised player name and reads the three best games as
// display rows for the highscore panel; it adds a game's practice to the player's record
// and reads the record back for the Lernstand page, and every name's record in short for
// the overview. No database failure stops the game: each is reported on the standard error
// stream.
// Two ways to the database, one file each, and the build compiles one of them: directly with
// SQLite (CDBConnection.cpp: a game run from its build folder, Windows, the browser) and
// through the score keeper program (CDBConnectionKeeper.cpp: the installed Linux game, which
// holds no connection and no descriptor of the score files; m_db then stays null).
#pragma once

#include "app/TSingleton.h"
#include "learn/OverviewRow.h"
#include "learn/PracticeFact.h"

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

class CDBConnection : public TSingleton<CDBConnection>
{
public:
    using Row = std::pair<std::string, std::string>; // name text, score text

    ~CDBConnection() override;

    // Opens (or creates) the database file and its table; false when it cannot be opened.
    bool Open(const std::string& path);
    // Stores one game under the sanitised name; false when it was not stored.
    bool InsertScore(std::string name, int score);
    // The three best games as display rows, or the error row alone.
    std::vector<Row> GetHighscores();
    // Adds one game's practice (PracticeRules::IsPossibleGame) to the record of the
    // sanitised name; false, reported, when it was not stored. Nothing is kept for kNoName.
    bool StorePractice(std::string name, const std::vector<PracticeFact>& facts);
    // The sanitised name's record of one kind: its totals and the problems whose table
    // numbers are within `range`, the hardest first, at most PracticeRules::kMostListed, and
    // (with `since`, a calendar second) how many of them became known since then. False,
    // reported, when it cannot be read.
    bool GetPractice(std::string name, ProblemKind kind, int range, PracticeTotals& totals,
                     long long since = 0);
    // The sanitised name's whole record of one kind, with each problem's learning state, for
    // Üben. False, reported, when it cannot be read.
    bool GetLearning(std::string name, ProblemKind kind, std::vector<PracticeFact>& facts);
    // Empties both tables; false, reported, when they were not emptied.
    bool ClearAll();
    // The overview of every name with a practice record, the most recently practised first,
    // at most ScoreTable::kMostOverviewNames: each name as stored, its last practice and per
    // kind how many of its problems are green, yellow and red (PracticeTable::ReadOverview).
    // False, reported, when it cannot be read; `rows` is then empty.
    bool GetOverview(std::vector<OverviewRow>& rows);

    sqlite3* m_db = nullptr;
    std::vector<Row> m_rows;
    // The last InsertScore or StorePractice failed because another writer held the database
    // (SQLite's "database is locked"): the game keeps what it wanted to store and tries again.
    bool m_busy = false;
    // The keeper way's connection: the keeper could open the database at Open.
    bool m_keeperOpened = false;
};
