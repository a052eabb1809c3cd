// SharedScores: how the installed game reaches the one score database that every player
// shares. The executable runs with the games group only long enough to open the database
// (with its write-ahead log and shared-memory index, all held for the connection's life);
// then it gives the group up for good, before the framework or any asset is touched. A
// run without a borrowed group (from the build folder, or on Windows) opens the database
// later in CGame::Init as usual.
#pragma once

namespace SharedScores
{
// In a process with a borrowed group or user: locates the score database under the
// application-data folder and opens it, then gives the borrowed IDs up for good. A folder
// that is not found is left for CGame::Init to report. Without a borrowed ID nothing
// happens. False (reported) when the IDs could not be given up; the caller must then end
// the process with exit code 1.
bool OpenThenDropPrivileges(const char* appDataFolder);

// True once OpenThenDropPrivileges has opened (or tried to open) the database: CGame::Init
// keeps that connection instead of opening the file again without the group.
bool OpenedEarly();
} // namespace SharedScores
