// ReportFolder where the file system is a POSIX one, on Linux and in the browser's in-memory
// file system: a report is written into a folder with the C library, joined with '/'.
#include "scores/ReportFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace ReportFolder
{
std::string SaveIn(const std::string& folder, const std::string& fileName,
                   const std::string& content)
{
    if (!IsPlainFileName(fileName))
    {
        return FailedText(ReasonOf(EINVAL, folder, fileName));
    }
    if (folder.empty())
    {
        return FailedText(ReasonOf(ENOENT, folder, fileName));
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
    {
        return FailedText(ReasonOf(errno, folder, fileName));
    }
    if (!S_ISDIR(info.st_mode))
    {
        return FailedText(ReasonOf(ENOTDIR, folder, fileName));
    }
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    if (path != "/")
    {
        path += '/';
    }
    path += fileName;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        return FailedText(ReasonOf(errno, folder, fileName));
    }
    const int error = WriteAndClose(file, content);
    if (error != 0)
    {
        std::remove(path.c_str());
        return FailedText(ReasonOf(error, folder, fileName));
    }
    return SavedText(path);
}
} // namespace ReportFolder
