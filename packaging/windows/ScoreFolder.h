// ScoreFolder: the shared score folder of the Windows edition as the setup program leaves it.
// Every user of the computer stores rows in the one database, and none of them may delete,
// replace, lock or re-permission it. The setup program's helper (share-scores.exe) calls
// Secure; the access lists and the checks of what it finds on disk are separate functions,
// so that they can be tried on lists in memory.
//
//   C:\ProgramData\Quorbel          SYSTEM, Administrators: full; Users: read
//   C:\ProgramData\Quorbel\score    SYSTEM, Administrators: full; Users: list the folder,
//                                   read and write the files in it; OWNER RIGHTS: read
//   ...\score\scores.db, -wal, -shm SYSTEM, Administrators: full; Users: read and write;
//                                   OWNER RIGHTS: read; owner Administrators
//
//   <install folder>                SYSTEM, Administrators: full; Users: read and execute
//
// Every list is protected (nothing is inherited from above). Users may create nothing: the
// helper makes the database (an empty one in write-ahead-log mode) and its log and index,
// and the game keeps the log when it closes, so no game ever creates or deletes a file there.
// Users may still write the files and change their attributes (SQLite needs both), so the
// helper repairs what a player can leave behind instead of refusing it: a read-only, hidden
// or system attribute is cleared; a database with a second name, in another journal mode,
// with objects that are not the game's, or empty, is replaced by a fresh one that holds the
// rows of the game's own tables (ScoreRepair.h), with an empty log and index; a database that
// SQLite cannot read is kept aside as "scores.db.broken-<date>-<time>" and a fresh one made.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ScoreFolder
{
// The objects the helper secures.
enum class Target
{
    AppFolder,     // <application data>\Quorbel
    ScoreFolder,   // <application data>\Quorbel\score
    ScoreFile,     // scores.db, scores.db-wal and scores.db-shm in the score folder
    InstallFolder, // the folder the program is installed in
};

// One access-allowed entry of a list.
struct Entry
{
    const wchar_t* sid; // in string form, e.g. L"S-1-5-32-545"
    ACCESS_MASK mask;
    BYTE flags; // inheritance: OBJECT_INHERIT_ACE, CONTAINER_INHERIT_ACE, INHERIT_ONLY_ACE
};

// The entries of the target's list, in the order they are written.
std::vector<Entry> Entries(Target target);

// A security descriptor with the target's protected list and, when `owner` is given, that
// owner. `list` and `ownerSid` receive the bytes the descriptor points into; keep them alive
// with it. False (with GetLastError) when a SID or the list cannot be made.
bool Describe(Target target, const wchar_t* owner, std::vector<BYTE>& list,
              std::vector<BYTE>& ownerSid, SECURITY_DESCRIPTOR& descriptor);

// The parts of a descriptor from Describe that the helper sets on a handle.
SECURITY_INFORMATION Parts(bool withOwner);

// What the helper read from a folder or file it opened without following reparse points.
struct Facts
{
    DWORD attributes; // FILE_ATTRIBUTE_* of the object itself
    DWORD links;      // its number of names (hard links)
    PSID owner;
};

// Why a folder found on disk must not be used (a junction or other reparse point, not a
// folder, or an owner other than SYSTEM, Administrators or `installer`, the account running
// the setup), or nullptr when the helper may set its rules.
const char* FolderRefusal(const Facts& facts, PSID installer);

// Why a score file found on disk must not be used (a reparse point, a folder, a file with
// more than one name), or nullptr. Its owner does not matter: the helper makes it
// Administrators (a file an earlier version let the first player create belongs to that player).
const char* FileRefusal(const Facts& facts);

// Makes <appData>\Quorbel and its score folder where they are missing, the three score files
// where they are missing (scores.db from `emptyDatabase`), repairs what a player left in them
// (above; one line per repair in `repairs`) and sets every list above, each on a handle
// opened without following reparse points. The rows of a sound database and its log are
// kept as they are. False with the reason in `error`.
bool Secure(const std::wstring& appData, const std::string& emptyDatabase,
            std::vector<std::string>& repairs, std::string& error);

// Makes the install folder where it is missing and sets its list on a handle opened without
// following reparse points, after refusing what FolderRefusal refuses. Files already in it
// keep theirs. False with the reason in `error`.
bool SecureInstallFolder(const std::wstring& folder, std::string& error);
} // namespace ScoreFolder
