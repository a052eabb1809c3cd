// ScorePath on Linux and other POSIX systems: the machine-wide application-data folder is
// the one this build was made for (the path is joined in ScorePathJoinUnix.cpp).
#include "scores/ScorePath.h"

#ifndef QUORBEL_COMMON_APPDATA
#define QUORBEL_COMMON_APPDATA "/var/games"
#endif

namespace ScorePath
{
const char* CommonAppDataFolder()
{
    return QUORBEL_COMMON_APPDATA;
}

// Only the files' owner can change their modes.
void MakeWritable(const std::string& /*databasePath*/) {}

// The folder is on disk: SQLite's own write is lasting.
void Persist() {}
} // namespace ScorePath
