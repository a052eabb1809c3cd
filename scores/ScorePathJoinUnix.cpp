// ScorePath where the file system is a POSIX one: on Linux, and in the browser's in-memory
// file system. The database's path is joined onto the application-data folder with '/'.
// Each platform's own file (ScorePathFolderPosix.cpp, ScorePathWeb.cpp) names that folder.
#include "scores/ScorePath.h"

#include <sys/stat.h>

#include <climits>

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
} // namespace ScorePath
