// share-scores.exe: run elevated by the setup program to make the score folder that every
// user of the computer shares, and to set its access rules (ScoreFolder.h says which):
//   share-scores.exe <application-data folder> <empty database>
// <empty database> is an SQLite file in write-ahead-log mode without tables, copied into a
// new or empty scores.db. Exit code 0 when every rule is in place; 1 when something found on
// disk was refused or a step failed, with the reason on the standard error stream; 2 for a
// wrong command line or a file that is no SQLite database.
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
    if (argv == nullptr || argc != 3)
    {
        std::fprintf(stderr, "usage: share-scores <application-data folder> <empty database>\n");
        return 2;
    }
    std::string emptyDatabase;
    if (!ReadEmptyDatabase(argv[2], emptyDatabase))
    {
        std::fprintf(stderr, "share-scores: %ls is no empty SQLite database\n", argv[2]);
        LocalFree(argv);
        return 2;
    }
    std::string error;
    const bool secured = ScoreFolder::Secure(argv[1], emptyDatabase, error);
    LocalFree(argv);
    if (!secured)
    {
        std::fprintf(stderr, "share-scores: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
