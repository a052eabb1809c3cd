// ScorePath on Windows: the shell names the machine-wide application-data folder, PathAppendW
// joins the database's relative path onto it, and the result goes to SQLite in UTF-8. Any
// user may change the shared score files' attributes, so a read-only one is cleared before
// the game opens them.
#include "scores/ScorePathWindows.h"
#include "scores/ScorePath.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>

namespace
{
// The length PathAppendW's result will have: it puts exactly one backslash between the parts.
std::size_t JoinedLength(const wchar_t* folder)
{
    const std::size_t folderLength = std::wcslen(folder);
    const bool hasSeparator = folderLength > 0 && folder[folderLength - 1] == L'\\';
    return folderLength + (hasSeparator ? 0 : 1) + std::wcslen(ScorePath::kRelativeDatabasePath);
}

// The database, its write-ahead log and the log's index.
constexpr const wchar_t* kDatabaseSuffixes[] = {L"", L"-wal", L"-shm"};

// Clears the read-only attribute of the file itself (never of what a link there points to),
// through a handle that asks for its attributes only; a missing file is left missing.
void ClearReadOnly(const std::wstring& path)
{
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        return;
    }
    FILE_BASIC_INFO info = {};
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof(info)) &&
        (info.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
    {
        info.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        if (info.FileAttributes == 0)
        {
            info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        // Zero times stay as they are.
        info.CreationTime.QuadPart = 0;
        info.LastAccessTime.QuadPart = 0;
        info.LastWriteTime.QuadPart = 0;
        info.ChangeTime.QuadPart = 0;
        SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof(info));
    }
    CloseHandle(file);
}
} // namespace

namespace ScorePath
{
bool DatabasePath(std::string& path)
{
    return DatabasePathFrom(&SHGetFolderPathW, path);
}

const char* CommonAppDataFolder()
{
    static std::string folder;
    folder.clear();
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(
            SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
    {
        Utf8FromWide(buffer, folder);
    }
    return folder.c_str();
}

bool Join(const std::string& folder, std::string& path)
{
    std::wstring wideFolder;
    if (folder.empty() || !WideFromUtf8(folder, wideFolder) || wideFolder.size() >= MAX_PATH)
    {
        return false;
    }
    wchar_t buffer[MAX_PATH] = {};
    wideFolder.copy(buffer, wideFolder.size());
    return AppendDatabasePath(buffer) && Utf8FromWide(buffer, path);
}

bool DatabasePathFrom(FolderLookup lookup, std::string& path)
{
    wchar_t buffer[MAX_PATH] = {};
    if (lookup(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer) < 0)
    {
        return false;
    }
    buffer[MAX_PATH - 1] = L'\0'; // a lookup that filled the whole buffer still ends here
    return AppendDatabasePath(buffer) && Utf8FromWide(buffer, path);
}

bool AppendDatabasePath(wchar_t (&buffer)[MAX_PATH])
{
    // PathAppendW is documented to need a MAX_PATH buffer but not to refuse a longer result
    // in every version, so the length is checked here first.
    if (JoinedLength(buffer) + 1 > MAX_PATH)
    {
        return false;
    }
    wchar_t joined[MAX_PATH];
    std::wmemcpy(joined, buffer, MAX_PATH);
    if (!PathAppendW(joined, kRelativeDatabasePath))
    {
        return false;
    }
    std::wmemcpy(buffer, joined, MAX_PATH);
    return true;
}

bool Utf8FromWide(const std::wstring& wide, std::string& utf8)
{
    if (wide.empty())
    {
        utf8.clear();
        return true;
    }
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
    {
        return false;
    }
    std::string converted(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                        converted.data(), length, nullptr, nullptr);
    utf8 = converted;
    return true;
}

bool WideFromUtf8(const std::string& utf8, std::wstring& wide)
{
    if (utf8.empty())
    {
        wide.clear();
        return true;
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0)
    {
        return false;
    }
    std::wstring converted(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        converted.data(), length);
    wide = converted;
    return true;
}

void MakeWritable(const std::string& databasePath)
{
    std::wstring database;
    if (!WideFromUtf8(databasePath, database))
    {
        return;
    }
    for (const wchar_t* suffix : kDatabaseSuffixes)
    {
        ClearReadOnly(database + suffix);
    }
}

// The folder is on disk: SQLite's own write is lasting.
void Persist() {}
} // namespace ScorePath
