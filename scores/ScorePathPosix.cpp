// ScorePath on Linux and other POSIX systems: the machine-wide application-data folder is
// the one this build was made for, and the database's path is joined onto it with '/'.
#include "scores/ScorePath.h"

#include <sys/stat.h>

#include <climits>

#ifndef QUORBEL_COMMON_APPDATA
#define QUORBEL_COMMON_APPDATA "/var/games"
#endif

namespace
{
constexpr const char* kDatabasePath = "Quorbel/score/scores.db";
}

namespace ScorePath
{
bool DatabasePath(std::string& path)
{
    return Join(CommonAppDataFolder(), path);
}

const char* CommonAppDataFolder()
{
    return QUORBEL_COMMON_APPDATA;
}

bool Join(const std::string& folder, std::string& path)
{
    if (folder.empty())
    {
        return false;
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        return false;
    }
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/')
    {
        base.pop_back();
    }
    std::string joined = base;
    if (joined != "/")
    {
        joined += '/';
    }
    joined += kDatabasePath;
    if (joined.size() + 1 > PATH_MAX) // the terminating NUL counts
    {
        return false;
    }
    path = joined;
    return true;
}

// The folder is on disk: SQLite's own write is lasting.
void Persist() {}
} // namespace ScorePath
