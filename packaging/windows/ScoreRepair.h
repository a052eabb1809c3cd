// ScoreRepair: what the setup program's helper (share-scores.exe) does with the content of a
// score database that any player may have written: it examines a private copy of the file
// and builds a fresh database with the rows worth keeping. Both steps read the file as
// untrusted (the schema check and the statement bound of scores/ScoreSchema.h): no trigger
// of the file runs, no view of it is read, and no statement runs for longer than a limit.
#pragma once

#include <string>
#include <vector>

namespace ScoreRepair
{
// How long one step may run its statements on a file, however it was made.
constexpr int kStepLimitMs = 10000;

enum class State
{
    Sound,        // the game's own tables and nothing else, in write-ahead-log mode
    NeedsRebuild, // readable, but with other objects or in another journal mode
    Broken,       // no database SQLite can read, or one that fails its quick check
};

struct Examination
{
    State state = State::Broken;
    std::vector<std::string> findings; // what is wrong, one line each, for the report
};

// Examines the database at `copy` (UTF-8; a copy of the helper's own, which SQLite may
// change while it reads it, with its log beside it). `writeAheadLog`: the original file's
// header says write-ahead-log mode.
Examination Examine(const std::string& copy, bool writeAheadLog);

// Fills `fresh` (an empty database in write-ahead-log mode, already on disk) with the known
// tables and the rows of each known table of `old` whose definition is exactly the game's. Adds a
// line per table copied to `report`. False with SQLite's text in `error`. Closing the database
// folds its log into it and removes the log.
bool Build(const std::string& fresh, const std::string& old, std::vector<std::string>& report,
           std::string& error);
} // namespace ScoreRepair
