// ReportFolder on Linux: reports go into the user's documents folder, as the XDG user
// directories (user-dirs.dirs, which xdg-user-dirs-update writes) name it, or the home folder.
#include "scores/ReportFolderPosix.h"
#include "scores/ReportFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace
{
constexpr char kKey[] = "XDG_DOCUMENTS_DIR";
// sizeof counts the terminating NUL, so one is taken off: 18 - 1 = 17 characters to compare.
constexpr std::size_t kKeyLength = sizeof(kKey) - 1;

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be looked
// up does not.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WithoutTrailingSlashes(std::string path)
{
    // Stopping at one character keeps the root folder: "/" stays "/", while "/home/a//" becomes
    // "/home/a".
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    return path;
}

// The folder a line of user-dirs.dirs names for kKey, or empty: the line is
// XDG_DOCUMENTS_DIR="$HOME/..." or XDG_DOCUMENTS_DIR="/...", blanks around the key and '='
// allowed, a backslash taking the next character as it is.
std::string FolderOfLine(const std::string& line, const std::string& home)
{
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, kKeyLength, kKey) != 0)
    {
        return "";
    }
    at = line.find_first_not_of(" \t", at + kKeyLength);
    // Also turns away a longer key that merely starts with kKey, as its next character is not '='.
    if (at == std::string::npos || line[at] != '=')
    {
        return "";
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line[at] != '"')
    {
        return "";
    }
    ++at;
    std::string folder;
    const std::string homePrefix = "$HOME";
    // $HOME counts only as a whole word: "$HOMEWORK/x" fails here and is then refused below for
    // not starting with '/'.
    if (line.compare(at, homePrefix.size(), homePrefix) == 0 &&
        (at + homePrefix.size() == line.size() || line[at + homePrefix.size()] == '/' ||
         line[at + homePrefix.size()] == '"'))
    {
        // With home "/home/a", "$HOME/Texte" starts as "/home/a" and the loop below adds "/Texte".
        folder = home;
        at += homePrefix.size();
    }
    else if (at >= line.size() || line[at] != '/')
    {
        return "";
    }
    // Ends at the first quote without a backslash before it; an escaped quote is skipped over and
    // becomes part of the name.
    for (; at < line.size() && line[at] != '"'; ++at)
    {
        if (line[at] == '\\' && at + 1 < line.size())
        {
            ++at;
        }
        folder.push_back(line[at]);
    }
    // Reaching the end of the line means the closing quote is missing, so the cut-off value is
    // dropped.
    return at < line.size() ? folder : "";
}
} // namespace

namespace ReportFolder
{
std::string DocumentsFolderOf(const std::string& home, const std::string& configHome)
{
    if (home.empty())
    {
        return "";
    }
    const std::string config =
        !configHome.empty() && configHome.front() == '/' ? configHome : home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string documents;
    // When the file cannot be opened, the loop never runs and the home folder is returned below.
    for (std::string line; std::getline(dirs, line);)
    {
        const std::string folder = FolderOfLine(line, home);
        // A line that names nothing leaves an earlier find in place.
        if (!folder.empty())
        {
            documents = folder;
        }
    }
    documents = WithoutTrailingSlashes(documents);
    // Both sides are trimmed, so "$HOME/" is recognised as the home folder too.
    if (documents.empty() || documents == WithoutTrailingSlashes(home) || !IsFolder(documents))
    {
        return home;
    }
    return documents;
}

std::string DocumentsFolder()
{
    const char* home = std::getenv("HOME");
    std::string homeFolder = home != nullptr ? home : "";
    // An unset and an empty HOME are treated alike: the user database is asked instead.
    if (homeFolder.empty())
    {
        const passwd* entry = getpwuid(getuid());
        homeFolder = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
    }
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    return DocumentsFolderOf(homeFolder, configHome != nullptr ? configHome : "");
}

std::string Save(const std::string& fileName, const std::string& content)
{
    return SaveIn(DocumentsFolder(), fileName, content);
}
} // namespace ReportFolder
