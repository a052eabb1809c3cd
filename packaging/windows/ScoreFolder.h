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
//   ...\score\scores.db.broken-*   SYSTEM, Administrators: full; owner Administrators
//   ...\score\repair               SYSTEM, Administrators: full (while the helper runs)
//
//   <install folder>                SYSTEM, Administrators: full; Users: read and execute
//
// Every list is protected (nothing is inherited from above). Users may create nothing: the
// helper makes the database (an empty one in write-ahead-log mode) and its log and index,
// and the game keeps the log when it closes, so no game ever creates or deletes a file there.
// Users may still write the files and change their attributes (SQLite needs both), so the
// helper repairs what a player can leave behind instead of refusing it: a read-only, hidden
// or system attribute is cleared and a named stream removed; a database with a second name,
// in another journal mode, with objects that are not the game's, with rows out of bounds or
// more rows than the game keeps, or empty, is replaced by a fresh one that holds the sound
// rows of the game's own tables (ScoreRepair.h), with an empty log and index. A database that
// SQLite cannot read, one in another text encoding or one whose rows cannot all be read, and
// a database or log larger than any score database, is kept aside for administrators only as
// "scores.db.broken-<date>-<time>" (its log beside it with "-wal") and a fresh one made with
// the rows that can be read. Anything else in the score folder (an earlier version let users
// make files and links there) is removed as itself, never followed.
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
    WorkFolder,    // the helper's own folder in the score folder (WorkFolder.h)
    KeptAside,     // a database or log kept aside in the score folder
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
// and in the folder (above; one line per repair in `repairs`, and one for each repair that
// could not be done, which leaves the files as they were) and sets every list above, each on
// a handle opened without following reparse points. The rows of a sound database and its
// log are kept as they are. False with the reason in `error` when a folder or a score file
// must be refused or its list cannot be set: then the folder is not safe to use.
bool Secure(const std::wstring& appData, const std::string& emptyDatabase,
            std::vector<std::string>& repairs, std::string& error);

// Makes the install folder where it is missing and sets its list on a handle opened without
// following reparse points, after refusing what FolderRefusal refuses. Files already in it
// keep theirs. False with the reason in `error`.
bool SecureInstallFolder(const std::wstring& folder, std::string& error);

// Removes <appData>\Quorbel with everything in it (the removal's answer "yes" to deleting the
// scores and the Lernstand): the score files, the copies kept aside, a work folder left over,
// each entry as itself, a link never followed. One line per entry that stays in `report`.
// True when nothing stays.
bool RemoveScores(const std::wstring& appData, std::vector<std::string>& report);

// Removes an earlier installation at `folder` (outside Program Files, where players may have
// changed it): the game's own files and folders there (kOldInstallNames, a folder with
// everything in it), then the folder when nothing else is left in it. Every folder on the
// path is opened from the drive's root as itself: nothing happens through a link or junction,
// and a folder without the game's program or uninstaller is left alone. One line per
// removal and per thing left in `report`; true when the folder is gone.
extern const wchar_t* const kOldInstallNames[8];
bool RemoveOldInstall(const std::wstring& folder, std::vector<std::string>& report);

// The stream of a file to remove for a name FindFirstStreamW gives (":x:$DATA" gives ":x"),
// or "" for the file's own content ("::$DATA").
std::wstring ExtraStream(const std::wstring& streamName);
} // namespace ScoreFolder
