// share-scores.exe: run elevated by the setup program, from the install folder, to set the
// install folder's access rules, to make the score folder that every user of the computer
// shares, to repair what a player left in it, and to set its access rules (ScoreFolder.h
// says which):
//   share-scores.exe <install folder> <application-data folder> <empty database>
// <empty database> is an SQLite file in write-ahead-log mode without tables, the start of
// every fresh scores.db. Each repair is a line "share-scores: repaired: ..." on the standard
// output. Exit code 0 when every rule is in place; 1 when something found on disk was
// refused or a step failed, with the reason on the standard error stream; 2 for a wrong
// command line or a file that is no SQLite database.
#include "ScoreFolder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The empty database is a few KiB; anything much larger is not the file the setup carries.
constexpr long kMaxEmptyDatabase = 64 * 1024;
constexpr char kSqliteHeader[] = "SQLite format 3";

bool ReadEmptyDatabase(const wchar_t* path, std::string& bytes)
{
    FILE* file = _wfopen(path, L"rb");
    if (file == nullptr)
    {
        return false;
    }
    std::vector<char> buffer(kMaxEmptyDatabase + 1);
    const std::size_t size = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    bytes.assign(buffer.data(), size);
    // The header is the text and its NUL.
    return size >= 100 && size <= static_cast<std::size_t>(kMaxEmptyDatabase) &&
           bytes.compare(0, sizeof(kSqliteHeader), kSqliteHeader, sizeof(kSqliteHeader)) == 0;
}
} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 4)
    {
        std::fprintf(stderr, "usage: share-scores <install folder> <application-data folder> "
                             "<empty database>\n");
        return 2;
    }
    std::string emptyDatabase;
    if (!ReadEmptyDatabase(argv[3], emptyDatabase))
    {
        std::fprintf(stderr, "share-scores: %ls is no empty SQLite database\n", argv[3]);
        LocalFree(argv);
        return 2;
    }
    std::string error;
    std::vector<std::string> repairs;
    const bool secured = ScoreFolder::SecureInstallFolder(argv[1], error) &&
                         ScoreFolder::Secure(argv[2], emptyDatabase, repairs, error);
    LocalFree(argv);
    for (const std::string& repair : repairs)
    {
        std::printf("share-scores: repaired: %s\n", repair.c_str());
    }
    if (!secured)
    {
        std::fprintf(stderr, "share-scores: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
