// NoFollow: opening, deleting, renaming and removing entries as themselves, never through a
// link at their name (see NoFollow.h).
#include "NoFollow.h"

#include <winternl.h>

#include <cstring>

// Lists a folder through a handle, with a name as the pattern (ntdll; not in MinGW's headers).
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                               PVOID context, PIO_STATUS_BLOCK status,
                                               PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS kind, BOOLEAN single,
                                               PUNICODE_STRING name, BOOLEAN restart);

namespace NoFollow
{
namespace
{
// The most entries one Remove walks through, however many a player made.
constexpr int kMostEntries = 200000;

// NtQueryDirectoryFile reads these characters in its name argument as a pattern, which could match
// a different entry from the one asked for.
bool HasWildcard(const std::wstring& path)
{
    return path.find_first_of(L"*?") != std::wstring::npos;
}

// A handle to list a folder with. It shares delete access, so that it can be opened beside
// the helper's own handle of the folder (which holds DELETE and shares none).
UniqueHandle OpenListing(const std::wstring& folder)
{
    const HANDLE handle =
        CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, which a unique_ptr would take for a
    // handle. Turned into null, it fails the plain tests in ListedAttributes and List.
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// The attributes of the entry as its folder lists it; 0 when it is not listed.
DWORD ListedAttributes(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L'\\');
    // A drive's root ("C:\") has nothing after its last backslash and no folder that lists it.
    // With 0 as the answer, Open goes by what the handle says alone.
    if (slash == std::wstring::npos || slash + 1 >= path.size() || HasWildcard(path))
    {
        return 0;
    }
    // The root keeps its backslash, because "C:" alone means the drive's current folder. So "C:\a"
    // is looked up in "C:\", and "C:\a\b" in "C:\a".
    const UniqueHandle folder = OpenListing(slash == 2 ? path.substr(0, 3) : path.substr(0, slash));
    if (!folder)
    {
        return 0;
    }
    std::wstring name = path.substr(slash + 1);
    // Both lengths count bytes, not characters: "score" gives 10. The mask points into `name`,
    // which must live until the call is over.
    UNICODE_STRING mask = {static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                           static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.data()};
    alignas(8) unsigned char
        buffer[sizeof(FILE_DIRECTORY_INFORMATION) + MAX_PATH * 2 * sizeof(wchar_t)];
    IO_STATUS_BLOCK status = {};
    // Asks for a single entry, from the start of the listing, so the buffer needs room for one
    // name only. No match is a failure status and ends as 0 too.
    if (!NT_SUCCESS(NtQueryDirectoryFile(folder.get(), nullptr, nullptr, nullptr, &status, buffer,
                                         sizeof(buffer), FileDirectoryInformation, TRUE, &mask,
                                         TRUE)))
    {
        return 0;
    }
    return reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(buffer)->FileAttributes;
}

std::string Line(const std::wstring& path, const char* what, DWORD code)
{
    std::string line = Narrow(path) + ": " + what;
    if (code != ERROR_SUCCESS)
    {
        line += " (Windows error " + std::to_string(code) + ")";
    }
    return line;
}

// Opens the entry, empties it first if it is a folder, then deletes it through the same handle, so
// what was examined is what goes. `budget` and `left` are shared by the whole walk; true means
// that this entry is gone.
bool RemoveBelow(const std::wstring& path, int depth, int& budget, std::vector<std::string>& left)
{
    Entry entry;
    DWORD code = ERROR_SUCCESS;
    // DELETE is for the removal itself, FILE_WRITE_ATTRIBUTES for the read-only attribute that
    // Delete may have to clear.
    if (!Open(path, DELETE | FILE_WRITE_ATTRIBUTES, entry, code))
    {
        left.push_back(Line(path, "could not be opened to be removed", code));
        return false;
    }
    switch (entry.m_kind)
    {
    case Kind::MISSING:
        return true;
    // The handle here belongs to the link's target, so deleting through it would remove the target
    // instead of the link.
    case Kind::FAR_LINK:
        left.push_back(Line(path,
                            "is a link that can only be reached through what it points to: "
                            "left alone",
                            ERROR_SUCCESS));
        return false;
    case Kind::FOLDER:
        // The path given to Remove has depth 0. With kDeepest at 16, a file at depth 16 is still
        // removed, but a folder there is left, even an empty one.
        if (depth >= kDeepest)
        {
            left.push_back(Line(path, "lies too deep: left", ERROR_SUCCESS));
            return false;
        }
        // The folder is held open without delete sharing: the path to what lies in it stays.
        for (const std::wstring& name : List(path, budget))
        {
            // The result can be ignored: whatever stays below makes the folder's own Delete fail,
            // and that returns false. The same happens to entries List left out because the budget
            // ran out.
            RemoveBelow(path + L"\\" + name, depth + 1, budget, left);
        }
        break;
    case Kind::FILE:
    case Kind::LINK:
        // A link is not listed, so nothing behind it is touched.
        break;
    }
    if (!Delete(entry.m_handle.get()))
    {
        left.push_back(Line(path, "could not be removed", GetLastError()));
        return false;
    }
    return true;
}
} // namespace

void HandleCloser::operator()(HANDLE handle) const
{
    // Both failure values are accepted, as callers may wrap CreateFileW's result before testing
    // it, and unique_ptr skips only null by itself.
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
    {
        CloseHandle(handle);
    }
}

// Collects the names before returning, which also closes the listing handle, so RemoveBelow
// deletes entries with no listing under way.
std::vector<std::wstring> List(const std::wstring& folder, int& budget)
{
    std::vector<std::wstring> names;
    const UniqueHandle listing = OpenListing(folder);
    alignas(8) unsigned char buffer[16384];
    // The first call starts the listing from its beginning and later ones continue it. The loop
    // ends when a call fails, be it at the end or on an error, and the names read so far are
    // returned.
    FILE_INFO_BY_HANDLE_CLASS next = FileIdBothDirectoryRestartInfo;
    while (listing && budget > 0 &&
           GetFileInformationByHandleEx(listing.get(), next, buffer, sizeof(buffer)))
    {
        next = FileIdBothDirectoryInfo;
        std::size_t offset = 0;
        for (;;)
        {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + offset);
            // The name has no terminating null and its length is in bytes, hence the division: 10
            // bytes are 5 characters.
            const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            // One buffer holds many entries, so the budget is tested for each name as well as
            // before each call.
            if (name != L"." && name != L".." && budget > 0)
            {
                names.push_back(name);
                --budget;
            }
            if (info->NextEntryOffset == 0)
            {
                break;
            }
            // The offset counts from the current entry, not from the start of the buffer; 0 marks
            // the last entry.
            offset += info->NextEntryOffset;
        }
    }
    return names;
}

bool Open(const std::wstring& path, DWORD access, Entry& entry, DWORD& code)
{
    // Assigning a fresh Entry closes a handle it still held and sets the kind to MISSING, which is
    // what a caller finds if nothing is there.
    entry = Entry();
    code = ERROR_SUCCESS;
    // No FILE_SHARE_DELETE: nobody can rename or delete the entry while it is open.
    const HANDLE handle = CreateFileW(
        path.c_str(), access | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        code = GetLastError();
        // True here comes without a handle, so callers must look at m_kind before using one.
        // `code` keeps the not-found error.
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    }
    entry.m_handle.reset(handle);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(handle, &info))
    {
        code = GetLastError();
        entry.m_handle.reset();
        return false;
    }
    entry.m_attributes = info.dwFileAttributes;
    entry.m_links = info.nNumberOfLinks;
    entry.m_size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // Listed after the handle pins the entry: both speak of the same one.
    const DWORD listed = ListedAttributes(path);
    // The handle's own attributes decide first: a reparse point there means that the link itself
    // is open. If only the listing shows one, opening went through to the target. An entry that
    // could not be listed (0) is judged by its handle.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        entry.m_kind = Kind::LINK;
    }
    else if ((listed & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        entry.m_kind = Kind::FAR_LINK;
    }
    else
    {
        entry.m_kind =
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::FOLDER : Kind::FILE;
    }
    return true;
}

bool Delete(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    // Windows refuses to delete a read-only file, so the attribute has to go before the deletion
    // is asked for.
    if (GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
    {
        FILE_BASIC_INFO basic = {}; // zero times stay as they are
        basic.FileAttributes = info.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        // Attributes of 0 would mean "leave unchanged" and keep the file read-only. Read-only
        // alone (0x1) leaves 0 and so becomes NORMAL, while read-only and hidden (0x3) simply
        // leaves hidden (0x2).
        if (basic.FileAttributes == 0)
        {
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        // The result is not needed: if the attribute stays, the deletion below fails and its error
        // is the one reported.
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic));
    }
    // Windows refuses this for a folder that still holds something. RemoveBelow relies on that,
    // and so does a caller that wants a folder gone only once it is empty.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != FALSE;
}

bool Rename(HANDLE handle, const std::wstring& to)
{
    const std::size_t bytes = to.size() * sizeof(wchar_t);
    // The structure already has room for one character, so the name fits with a zero after it from
    // the cleared vector. "C:\a\b" adds 12 bytes.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    // With no root folder given, the name is taken as a full path.
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, to.data(), bytes);
    return SetFileInformationByHandle(handle, FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) != FALSE;
}

bool Remove(const std::wstring& path, std::vector<std::string>& left)
{
    // One budget serves the whole tree, not each folder.
    int budget = kMostEntries;
    return RemoveBelow(path, 0, budget, left);
}

bool OpenChain(const std::wstring& folder, DWORD access, std::vector<UniqueHandle>& chain,
               std::string& error)
{
    // Drops the handles of an earlier call. After a failure further down, the chain still holds
    // the folders opened so far, until the caller lets go of them.
    chain.clear();
    const bool drive =
        folder.size() >= 3 && folder[1] == L':' && folder[2] == L'\\' &&
        ((folder[0] >= L'A' && folder[0] <= L'Z') || (folder[0] >= L'a' && folder[0] <= L'z'));
    // The search starts at index 2 to pass over the drive's own colon; a later one, as in
    // "C:\a:b", would name a stream. Network paths and "\\?\" forms already fail the drive test.
    if (!drive || folder.find_first_of(L"/:*?\"<>|", 2) != std::wstring::npos)
    {
        error = Narrow(folder) + ": is no plain path of a drive";
        return false;
    }
    std::wstring path = folder.substr(0, 3);
    // The root is opened without `access`. For "C:\" alone the chain therefore has this one
    // handle, and callers can tell a drive's root by its size.
    const HANDLE root = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (root == INVALID_HANDLE_VALUE)
    {
        error = Line(path, "could not be opened", GetLastError());
        return false;
    }
    chain.emplace_back(root);
    std::size_t begin = 3;
    while (begin < folder.size())
    {
        std::size_t end = folder.find(L'\\', begin);
        if (end == std::wstring::npos)
        {
            end = folder.size();
        }
        const std::wstring part = folder.substr(begin, end - begin);
        if (part.empty() && end == folder.size())
        {
            break; // a trailing backslash
        }
        if (part.empty() || part == L"." || part == L"..")
        {
            error = Narrow(folder) + ": has an empty, \".\" or \"..\" part";
            return false;
        }
        // The root brings its own backslash, later parts do not: "C:\" becomes "C:\a", then
        // "C:\a\b".
        if (path.back() != L'\\')
        {
            path += L'\\';
        }
        path += part;
        // Looks past backslashes to learn whether this part is the last. In "C:\a\" the part "a"
        // ends at 4 and `next` reaches 5, the path's size, so "a" is opened with `access`; folders
        // on the way get attribute reading only.
        std::size_t next = end;
        while (next < folder.size() && folder[next] == L'\\')
        {
            ++next;
        }
        Entry entry;
        DWORD code = ERROR_SUCCESS;
        if (!Open(path, next >= folder.size() ? access : 0, entry, code))
        {
            error = Line(path, "could not be opened", code);
            return false;
        }
        // Open also returns true for a missing entry, so the kind must be tested before the handle
        // joins the chain.
        if (entry.m_kind != Kind::FOLDER)
        {
            error = Narrow(path) + (entry.m_kind == Kind::MISSING ? ": is missing"
                                    : entry.m_kind == Kind::FILE  ? ": is not a folder"
                                                                  : ": is a junction or a link");
            return false;
        }
        // The handle stays open in the chain while the next part is opened by a path that leads
        // through this folder.
        chain.push_back(std::move(entry.m_handle));
        // Steps over one backslash. After "C:\a\" this is the path's end and the loop stops; in
        // "C:\a\\b" the next part is empty and the path is refused.
        begin = end + 1;
    }
    return true;
}

std::string Narrow(const std::wstring& wide)
{
    // The first call only measures, the second fills the string. The size is passed explicitly, so
    // no terminating null is counted, and an empty text gives length 0 and an empty string.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                        length, nullptr, nullptr);
    return narrow;
}
} // namespace NoFollow
