// Where the score database lives: "Quorbel/score/scores.db" under the machine-wide
// application-data folder. Each platform finds that folder its own way: on Linux it is fixed
// when the game is built (ScorePathFolderPosix.cpp), in the browser it is a folder in the
// page's memory (ScorePathWeb.cpp), and both join the path with '/' (ScorePathJoinUnix.cpp);
// on Windows the shell names it (ScorePathWindows.cpp, with its own extra operations in
// ScorePathWindows.h).
#pragma once

#include <string>

namespace ScorePath
{
// The database's path in UTF-8, ready for SQLite. False when the machine-wide folder cannot
// be found or the joined path would not fit the platform's path limit; `path` is then kept.
bool DatabasePath(std::string& path);

// The machine-wide application-data folder in UTF-8; empty when it cannot be found. The text
// stays valid until the next call.
const char* CommonAppDataFolder();

// Joins the database's relative path onto a folder given in UTF-8. False when the folder is
// empty or the joined path would not fit the platform's path limit; on Linux also when the
// folder does not exist or is not a directory.
bool Join(const std::string& folder, std::string& path);

// Called before the game opens the database at `databasePath`: where any user may change
// the attributes of the shared score files (Windows), clears a read-only attribute that
// one of them set on the database, its log or its index, so that the others can still store
// their games. Creates nothing. Nothing to do where file modes are the owner's alone.
void MakeWritable(const std::string& databasePath);

// Called after every write to the database: makes the write lasting where the platform keeps
// the score folder in memory and saves it elsewhere (the browser). Nothing to do where the
// folder is a real one on disk.
void Persist();
} // namespace ScorePath
