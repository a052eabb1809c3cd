// NoFollow: files and folders that the setup program's helper (share-scores.exe) opens,
// removes or renames as themselves, never through a junction or a symbolic link at their
// name. The helper runs as an administrator or SYSTEM among names that players may have
// made (an earlier version's score folder, an earlier install folder outside Program Files),
// so every entry is opened with FILE_FLAG_OPEN_REPARSE_POINT and without delete sharing:
// while the handle is open, nobody can rename or replace it, and what lies in a folder held
// open is reached by a path that cannot change. An entry is a link when its handle or its
// folder's listing says so; a link is deleted or renamed only through a handle that is the
// link itself. (Wine shows a symbolic link to a folder only in the listing, and its handles
// reach what the link points to: such a link is left alone.)
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace NoFollow
{
struct HandleCloser
{
    void operator()(HANDLE handle) const;
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

enum class Kind
{
    MISSING,
    FILE,
    FOLDER,
    LINK,     // a junction, symbolic link or other reparse point, and the handle is it itself
    FAR_LINK, // listed as a link, but the handle reached what it points to: never used
};

// An entry opened by Open.
struct Entry
{
    UniqueHandle m_handle;
    Kind m_kind = Kind::MISSING;
    DWORD m_attributes = 0; // FILE_ATTRIBUTE_* of the entry itself
    DWORD m_links = 0;      // its number of names (hard links)
    ULONGLONG m_size = 0;
};

// Opens the entry at `path` itself with `access` (FILE_READ_ATTRIBUTES is added) and tells
// what it is. A missing entry (or folder above it) is Kind::MISSING. False, with the Windows
// error in `code`, when something is there that cannot be opened.
bool Open(const std::wstring& path, DWORD access, Entry& entry, DWORD& code);

// The names in a folder (without "." and ".."), read through a handle of the folder, at most
// `budget` of them (which counts down).
std::vector<std::wstring> List(const std::wstring& folder, int& budget);

// Deletes an open entry (opened with DELETE and FILE_WRITE_ATTRIBUTES) through its handle:
// a file, a link itself, or an empty folder; a read-only attribute is cleared first. The
// entry goes when its last handle closes. False with GetLastError.
bool Delete(HANDLE handle);

// Gives an open entry (opened with DELETE) the full path `to` on the same volume, through its
// handle; never replaces what is there. False with GetLastError.
bool Rename(HANDLE handle, const std::wstring& to);

// Removes whatever is at `path` as itself: a file, a link (never what it points to) or a
// folder with everything in it, at most kDeepest folders down. Adds one line to `left` for
// each entry that stays (in use, refused, a link that only its target can be reached
// through, too deep). True when nothing is left at `path`.
constexpr int kDeepest = 16;
bool Remove(const std::wstring& path, std::vector<std::string>& left);

// Opens every folder of the absolute path `folder` ("C:\a\b") from the drive's root down,
// each as itself, and refuses a link or anything but a folder on the way, and a path with a
// "." or ".." part, a "/", a stream name or a wildcard. The last handle of `chain` is the
// folder, opened with `access`; while `chain` lives none of the folders on the path can be
// renamed or replaced. False with the reason in `error` (a missing folder says "is missing").
bool OpenChain(const std::wstring& folder, DWORD access, std::vector<UniqueHandle>& chain,
               std::string& error);

// UTF-8 of a UTF-16 text (a path, for the report).
std::string Narrow(const std::wstring& wide);
} // namespace NoFollow
