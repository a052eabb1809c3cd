// ScoreRepair: what the setup program's helper (share-scores.exe) does with the content of a
// score database that any player may have written. It reads a private copy of the file on a
// connection of its own and writes the rows worth keeping into a fresh database on another,
// so that nothing of the old file (its text encoding, page size, journal mode, objects)
// reaches the fresh one but checked rows. The old file is read as untrusted (the schema
// check and the statement bound of scores/ScoreSchema.h): no trigger of it runs, no view of
// it is read, no statement runs for longer than a limit, and every row is checked as the
// game checks what it reads back (scores/PracticeTable.h) before it is kept.
#pragma once

#include "scores/PracticeTable.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ScoreRepair
{
// How long the reading of one file may run, however it was made: a file within the helper's
// size limit is read in a few seconds.
constexpr int kReadLimitMs = 60000;
// How long the writing of the rows kept may run.
constexpr int kWriteLimitMs = 60000;
// The most score rows kept: the best ones. The game lists three.
constexpr std::size_t kMostScores = 1000;

// A row of the scores table.
struct Score
{
    long long m_id = 0;
    std::string m_name;
    long long m_score = 0;
};

// What a copy of the database holds that the game can use.
struct Contents
{
    bool m_readable = false;       // SQLite opened it and read its schema
    std::string m_encoding;        // its text encoding as PRAGMA encoding names it
    bool m_onlyGameTables = false; // nothing but the game's tables as this version defines them
    bool m_complete = false;       // every row of those tables was read
    bool m_hadScores = false;      // it holds the game's scores table
    bool m_hadPractice = false;    // it holds a practice table of this or an earlier version
    std::vector<Score> m_scores;   // the best kMostScores sound rows
    std::vector<PracticeTable::Row> m_practice; // the kPracticeRowLimit sound rows stored last
    long long m_unsoundScores = 0;              // rows skipped: no integer score or no text name
    long long m_beyondScores = 0;               // sound rows past the best kMostScores
    long long m_unsoundPractice = 0;            // rows skipped: no game's record can hold them
    long long m_beyondPractice = 0;             // sound rows past the kPracticeRowLimit stored last
    std::vector<std::string> m_findings;        // what is wrong, one line each, for the report
};

// Reads the database at `copy` (UTF-8; a copy of the helper's own, which SQLite may change
// while it reads it, with its log beside it).
Contents Read(const std::string& copy);

// True when the database can stay as it is: readable, in UTF-8, nothing but the game's
// tables, every row read and sound, and within the bounds.
bool IsSound(const Contents& contents);

// Fills `fresh` (an empty UTF-8 database in write-ahead-log mode, already on disk) with the
// game's tables and the rows of `contents`, over a connection of its own. Adds a line per
// table read and per kind of row dropped to `report`. False with SQLite's text in `error`.
// Closing the database folds its log into it and removes the log.
bool Write(const std::string& fresh, const Contents& contents, std::vector<std::string>& report,
           std::string& error);
} // namespace ScoreRepair
