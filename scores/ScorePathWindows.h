// The Windows side of ScorePath: the shell's machine-wide application-data folder
// (CSIDL_COMMON_APPDATA, e.g. C:\ProgramData), the database's relative path joined onto it
// with PathAppendW in a buffer of MAX_PATH units, and the UTF-16 result converted to UTF-8
// for SQLite. The steps are separate so that each can be tried on its own.
#pragma once

#include <windows.h>

#include <string>

namespace ScorePath
{
// A function with the signature of SHGetFolderPathW, which the game passes.
using FolderLookup = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);

// The relative part joined onto the machine-wide folder.
constexpr const wchar_t* kRelativeDatabasePath = L"Quorbel\\score\\scores.db";

// DatabasePath with the folder asked from `lookup` (as SHGetFolderPathW with no owner
// window, CSIDL_COMMON_APPDATA, no token and SHGFP_TYPE_CURRENT). False when the lookup
// reports a negative result, the join would not fit MAX_PATH or the path is no valid UTF-16.
bool DatabasePathFrom(FolderLookup lookup, std::string& path);

// Joins kRelativeDatabasePath onto the folder in `buffer` with PathAppendW. False, with the
// buffer unchanged, when the joined path and its terminating NUL would not fit MAX_PATH.
bool AppendDatabasePath(wchar_t (&buffer)[MAX_PATH]);

// UTF-16 to UTF-8 and back. False for text that is not valid in its encoding (e.g. a lone
// surrogate); the output is then kept.
bool Utf8FromWide(const std::wstring& wide, std::string& utf8);
bool WideFromUtf8(const std::string& utf8, std::wstring& wide);
} // namespace ScorePath
