// share-scores.exe: run elevated by the setup program, from a folder the setup made for it
// under Program Files, to set the install folder's access rules, to make the score folder
// that every user of the computer shares, to repair what a player left in it, to set its
// access rules (ScoreFolder.h says which) and to remove an earlier installation outside
// Program Files; and by the removal, to delete the scores and the Lernstand:
//   share-scores.exe <install folder> <application-data folder> <empty database>
//                    [/old <earlier install folder>] [/report <file>]
//   share-scores.exe /remove-scores <application-data folder> [/report <file>]
// <empty database> is an SQLite file in write-ahead-log mode without tables, the start of
// every fresh scores.db. Each step is a line "repaired: ..." or "removal: ..." on the
// standard output and, with /report, in <file> (UTF-16LE, one line each, for the
// setup program's log); a refusal is a last line "refused: ...". Exit code 0 when every rule
// is in place (a repair or removal that could not be done is reported but does not count);
// 1 when something found on disk was refused or a rule could not be set (the install folder
// or the score folder is not safe to use), or when /remove-scores left something; 2 for a
// wrong command line or a file that is no SQLite database.
#include "NoFollow.h"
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

// Administrators may open any file for backing it up or restoring it whatever its list says;
// the helper asks for that so that a file or folder a player made with a list that shuts
// administrators out can still be repaired or removed. Without the privileges (a test run)
// the lists apply as they are.
void UseBackupPrivileges()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    {
        return;
    }
    for (const wchar_t* name : {L"SeBackupPrivilege", L"SeRestorePrivilege"})
    {
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
        {
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        }
    }
    CloseHandle(token);
}

// A line of the report: on the standard output and, where asked for, in the report file.
void Report(HANDLE file, const char* kind, const std::string& text)
{
    const std::string line = std::string(kind) + ": " + text;
    std::printf("share-scores: %s\n", line.c_str());
    if (file == INVALID_HANDLE_VALUE)
    {
        return;
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(),
                        length);
    wide += L"\r\n";
    DWORD written = 0;
    WriteFile(file, wide.data(), static_cast<DWORD>(wide.size() * sizeof(wchar_t)), &written,
              nullptr);
}

void Report(HANDLE file, const char* kind, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
    {
        Report(file, kind, line);
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: share-scores <install folder> <application-data folder> "
                         "<empty database> [/old <folder>] [/report <file>]\n"
                         "       share-scores /remove-scores <application-data folder> "
                         "[/report <file>]\n");
    return 2;
}

int Run(int argc, wchar_t** argv)
{
    std::vector<std::wstring> plain;
    const wchar_t* old = nullptr;
    const wchar_t* reportPath = nullptr;
    bool removeScores = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring argument = argv[i];
        if (argument == L"/old" && i + 1 < argc)
        {
            old = argv[++i];
        }
        else if (argument == L"/report" && i + 1 < argc)
        {
            reportPath = argv[++i];
        }
        else if (argument == L"/remove-scores" && i == 1)
        {
            removeScores = true;
        }
        else
        {
            plain.push_back(argument);
        }
    }
    if (removeScores ? (plain.size() != 1 || old != nullptr) : plain.size() != 3)
    {
        return Usage();
    }
    const NoFollow::UniqueHandle report(
        reportPath == nullptr ? INVALID_HANDLE_VALUE
                              : CreateFileW(reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    UseBackupPrivileges();
    if (removeScores)
    {
        std::vector<std::string> lines;
        const bool removed = ScoreFolder::RemoveScores(plain[0], lines);
        Report(report.get(), "removal", lines);
        return removed ? 0 : 1;
    }
    std::string emptyDatabase;
    if (!ReadEmptyDatabase(plain[2].c_str(), emptyDatabase))
    {
        std::fprintf(stderr, "share-scores: %ls is no empty SQLite database\n", plain[2].c_str());
        return 2;
    }
    std::string error;
    std::vector<std::string> repairs;
    const bool secured = ScoreFolder::SecureInstallFolder(plain[0], error) &&
                         ScoreFolder::Secure(plain[1], emptyDatabase, repairs, error);
    Report(report.get(), "repaired", repairs);
    if (!secured)
    {
        std::fprintf(stderr, "share-scores: %s\n", error.c_str());
        Report(report.get(), "refused", error);
        return 1;
    }
    if (old != nullptr)
    {
        std::vector<std::string> lines;
        ScoreFolder::RemoveOldInstall(old, lines);
        Report(report.get(), "removal", lines);
    }
    return 0;
}
} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr)
    {
        return Usage();
    }
    const int code = Run(argc, argv);
    LocalFree(argv);
    return code;
}
