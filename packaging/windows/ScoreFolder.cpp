// ScoreFolder: the access lists of the shared score folder, the checks of what the setup
// program's helper finds on disk, and the securing itself (see ScoreFolder.h).
#include "ScoreFolder.h"

#include "NoFollow.h"
#include "ScoreRepair.h"
#include "WorkFolder.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <utility>

namespace
{
constexpr const wchar_t* kSystem = L"S-1-5-18";
constexpr const wchar_t* kAdministrators = L"S-1-5-32-544";
constexpr const wchar_t* kUsers = L"S-1-5-32-545";
// OWNER RIGHTS: stands in for the owner's implicit right to read and change the list, so
// that whoever owns an object has no more than this entry grants.
constexpr const wchar_t* kOwnerRights = L"S-1-3-4";

constexpr ACCESS_MASK kFull = FILE_ALL_ACCESS;
constexpr ACCESS_MASK kReadExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
// What SQLite asks for when it opens a file (GENERIC_READ | GENERIC_WRITE): no DELETE,
// WRITE_DAC or WRITE_OWNER.
constexpr ACCESS_MASK kReadWrite = FILE_GENERIC_READ | FILE_GENERIC_WRITE;
constexpr ACCESS_MASK kRead = FILE_GENERIC_READ;

constexpr BYTE kTree = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE; // this folder and below
constexpr BYTE kFilesBelow = OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE;

// The database, its write-ahead log and the log's index.
constexpr const wchar_t* kScoreFiles[] = {L"scores.db", L"scores.db-wal", L"scores.db-shm"};

using NoFollow::Narrow;
using NoFollow::UniqueHandle;

struct LocalFreer
{
    void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

bool SidBytes(const wchar_t* text, std::vector<BYTE>& bytes)
{
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text, &sid))
    {
        return false;
    }
    const LocalMemory owned(sid);
    const BYTE* begin = static_cast<const BYTE*>(sid);
    bytes.assign(begin, begin + GetLengthSid(sid));
    return true;
}

bool IsSid(PSID sid, const wchar_t* text)
{
    std::vector<BYTE> bytes;
    return SidBytes(text, bytes) && EqualSid(sid, bytes.data());
}

bool Fail(const std::wstring& path, const char* what, DWORD code, std::string& error)
{
    error = Narrow(path) + ": " + what;
    if (code != ERROR_SUCCESS)
    {
        error += " (Windows error " + std::to_string(code) + ")";
    }
    return false;
}

// The SID of the account this process runs as.
bool InstallerSid(std::vector<BYTE>& sid)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    {
        return false;
    }
    const UniqueHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
    {
        return false;
    }
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const BYTE* begin = static_cast<const BYTE*>(user);
    sid.assign(begin, begin + GetLengthSid(user));
    return true;
}

// The object at `path` itself, never what a junction or link there points to.
HANDLE OpenNoFollow(const std::wstring& path, DWORD access, DWORD disposition,
                    SECURITY_ATTRIBUTES* attributes)
{
    // No FILE_SHARE_DELETE: nobody can rename or delete the object while the helper works on it.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, attributes,
                       disposition, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

// Attributes, number of names, size and owner of an open object; `descriptor` keeps the owner.
bool ReadFacts(HANDLE handle, ScoreFolder::Facts& facts, ULONGLONG& size, LocalMemory& descriptor)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(handle, &info))
    {
        return false;
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    const DWORD status = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                         nullptr, nullptr, nullptr, &raw);
    if (status != ERROR_SUCCESS)
    {
        SetLastError(status);
        return false;
    }
    descriptor.reset(raw);
    facts = {info.dwFileAttributes, info.nNumberOfLinks, owner};
    size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

bool SecureFolder(const std::wstring& path, ScoreFolder::Target target, PSID installer,
                  std::string& error)
{
    std::vector<BYTE> list;
    std::vector<BYTE> noOwner;
    SECURITY_DESCRIPTOR descriptor;
    if (!ScoreFolder::Describe(target, nullptr, list, noOwner, descriptor))
    {
        return Fail(path, "the access list could not be built", GetLastError(), error);
    }
    // A folder made here has its list from the start; whatever already has the name is
    // checked below before anything is set on it.
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
    if (!CreateDirectoryW(path.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS)
    {
        return Fail(path, "the folder could not be made", GetLastError(), error);
    }
    NoFollow::Entry entry;
    DWORD code = ERROR_SUCCESS;
    if (!NoFollow::Open(path, READ_CONTROL | WRITE_DAC, entry, code) ||
        entry.m_kind == NoFollow::Kind::MISSING)
    {
        return Fail(path, "could not be opened", code, error);
    }
    const UniqueHandle folder(std::move(entry.m_handle));
    ScoreFolder::Facts facts = {};
    ULONGLONG size = 0;
    LocalMemory owner;
    if (!ReadFacts(folder.get(), facts, size, owner))
    {
        return Fail(path, "could not be read", GetLastError(), error);
    }
    if (entry.m_kind == NoFollow::Kind::FAR_LINK)
    {
        facts.attributes |= FILE_ATTRIBUTE_REPARSE_POINT; // its folder lists it as a link
    }
    if (const char* refusal = ScoreFolder::FolderRefusal(facts, installer))
    {
        return Fail(path, refusal, ERROR_SUCCESS, error);
    }
    // On the handle, not by name, and without walking the folder's contents as SetSecurityInfo
    // would: under an earlier version's rules any user could have put links in there.
    if (!SetKernelObjectSecurity(folder.get(), ScoreFolder::Parts(false), &descriptor))
    {
        return Fail(path, "the access list could not be set", GetLastError(), error);
    }
    return true;
}

bool SecureFile(const std::wstring& path, std::string& error)
{
    std::vector<BYTE> list;
    std::vector<BYTE> owner;
    SECURITY_DESCRIPTOR descriptor;
    if (!ScoreFolder::Describe(ScoreFolder::Target::ScoreFile, nullptr, list, owner, descriptor))
    {
        return Fail(path, "the access list could not be built", GetLastError(), error);
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
    const UniqueHandle file(
        OpenNoFollow(path, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES,
                     OPEN_ALWAYS, &attributes));
    if (file.get() == INVALID_HANDLE_VALUE)
    {
        return Fail(path, "could not be opened or made", GetLastError(), error);
    }
    ScoreFolder::Facts facts = {};
    ULONGLONG size = 0;
    LocalMemory oldOwner;
    if (!ReadFacts(file.get(), facts, size, oldOwner))
    {
        return Fail(path, "could not be read", GetLastError(), error);
    }
    if (const char* refusal = ScoreFolder::FileRefusal(facts))
    {
        return Fail(path, refusal, ERROR_SUCCESS, error);
    }
    if (!ScoreFolder::Describe(ScoreFolder::Target::ScoreFile, kAdministrators, list, owner,
                               descriptor) ||
        !SetKernelObjectSecurity(file.get(), ScoreFolder::Parts(true), &descriptor))
    {
        return Fail(path, "the access list or owner could not be set", GetLastError(), error);
    }
    return true;
}

// The largest database, and the largest log, the helper reads: far more than any family's
// games (the game keeps at most kPracticeRowLimit practice rows, a few megabytes).
constexpr ULONGLONG kMaxFileSize = 256ULL * 1024 * 1024;
// The first bytes of a database: its header.
constexpr DWORD kHeaderSize = 100;
// The most entries of the score folder the helper looks at, however many a player made.
constexpr int kMostScoreFolderEntries = 10000;
constexpr const wchar_t* kKeptAsidePrefix = L"scores.db.broken-";

// Sets the list of what is kept aside (administrators only) and its owner on an open handle.
bool MakePrivate(HANDLE handle)
{
    std::vector<BYTE> list;
    std::vector<BYTE> owner;
    SECURITY_DESCRIPTOR descriptor;
    return ScoreFolder::Describe(ScoreFolder::Target::KeptAside, kAdministrators, list, owner,
                                 descriptor) &&
           SetKernelObjectSecurity(handle, ScoreFolder::Parts(true), &descriptor);
}

// Removes the named streams of a score file: any user who may write a file may add a stream
// to it, which neither dir nor a size check shows, and whose bytes count for its owner,
// Administrators, not against the player's quota.
void RemoveStreams(const std::wstring& path, const wchar_t* name, std::vector<std::string>& repairs)
{
    WIN32_FIND_STREAM_DATA data = {};
    const HANDLE find = FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &data, 0);
    if (find == INVALID_HANDLE_VALUE)
    {
        // No stream at all (a file without content on some file systems; Wine has none).
        const DWORD code = GetLastError();
        if (code != ERROR_HANDLE_EOF && code != ERROR_FILE_NOT_FOUND)
        {
            repairs.push_back(Narrow(name) + ": its streams could not be listed (Windows error " +
                              std::to_string(code) + ")");
        }
        return;
    }
    std::vector<std::pair<std::wstring, LONGLONG>> extra;
    do
    {
        const std::wstring stream = ScoreFolder::ExtraStream(data.cStreamName);
        if (!stream.empty())
        {
            extra.emplace_back(stream, data.StreamSize.QuadPart);
        }
    } while (FindNextStreamW(find, &data));
    FindClose(find);
    for (const auto& [stream, size] : extra)
    {
        NoFollow::Entry entry;
        DWORD code = ERROR_SUCCESS;
        const bool removed =
            NoFollow::Open(path + stream, DELETE | FILE_WRITE_ATTRIBUTES, entry, code) &&
            entry.m_kind == NoFollow::Kind::FILE && NoFollow::Delete(entry.m_handle.get());
        repairs.push_back(Narrow(name) + ": a named stream of " + std::to_string(size) + " bytes " +
                          (removed ? "removed" : "could not be removed"));
    }
}

// Looks at every entry of the score folder but the three score files: a database or log kept
// aside gets the list for administrators only; anything else (a work folder an interrupted
// run left, whatever an earlier version let players make) is removed as itself.
void TidyScoreFolder(const std::wstring& score, std::vector<std::string>& repairs)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data = {};
    const HANDLE find = FindFirstFileExW((score + L"\\*").c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
        {
            names.emplace_back(data.cFileName);
        } while (names.size() < static_cast<std::size_t>(kMostScoreFolderEntries) &&
                 FindNextFileW(find, &data));
        FindClose(find);
    }
    for (const std::wstring& name : names)
    {
        if (name == L"." || name == L".." || name == kScoreFiles[0] || name == kScoreFiles[1] ||
            name == kScoreFiles[2])
        {
            continue;
        }
        const std::wstring path = score + L"\\" + name;
        if (name.compare(0, std::wcslen(kKeptAsidePrefix), kKeptAsidePrefix) == 0)
        {
            NoFollow::Entry entry;
            DWORD code = ERROR_SUCCESS;
            if (NoFollow::Open(path, READ_CONTROL | WRITE_DAC | WRITE_OWNER, entry, code) &&
                entry.m_kind == NoFollow::Kind::FILE)
            {
                if (!MakePrivate(entry.m_handle.get()))
                {
                    repairs.push_back(Narrow(name) +
                                      ": its list for administrators only could not be set");
                }
                continue;
            }
        }
        std::vector<std::string> left;
        if (NoFollow::Remove(path, left))
        {
            repairs.push_back(Narrow(name) + (CWorkFolder::IsWorkName(name)
                                                  ? ": an interrupted repair's folder removed"
                                                  : ": not the game's, removed"));
        }
        repairs.insert(repairs.end(), left.begin(), left.end());
    }
}

// A score file as the helper found it.
struct Found
{
    bool exists = false;
    DWORD links = 0;
    ULONGLONG size = 0;
    std::string header; // the first bytes of the file
    UniqueHandle handle;
};

// Opens a score file as itself, refuses a folder or a link there, clears a read-only, hidden
// or system attribute and reads its size and header.
bool Inspect(const std::wstring& path, const wchar_t* name, Found& found,
             std::vector<std::string>& repairs, std::string& error)
{
    NoFollow::Entry entry;
    DWORD code = ERROR_SUCCESS;
    if (!NoFollow::Open(path, READ_CONTROL | FILE_WRITE_ATTRIBUTES | FILE_READ_DATA, entry, code))
    {
        return Fail(path, "could not be opened", code, error);
    }
    if (entry.m_kind == NoFollow::Kind::MISSING)
    {
        return true;
    }
    if (entry.m_kind != NoFollow::Kind::FILE)
    {
        const ScoreFolder::Facts facts = {
            entry.m_attributes |
                (entry.m_kind == NoFollow::Kind::FAR_LINK ? FILE_ATTRIBUTE_REPARSE_POINT : 0),
            1, nullptr};
        return Fail(path, ScoreFolder::FileRefusal(facts), ERROR_SUCCESS, error);
    }
    found.exists = true;
    found.links = entry.m_links;
    found.size = entry.m_size;
    constexpr DWORD kPlayerAttributes =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if ((entry.m_attributes & kPlayerAttributes) != 0)
    {
        FILE_BASIC_INFO info = {}; // zero times stay as they are
        info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(entry.m_handle.get(), FileBasicInfo, &info, sizeof(info)))
        {
            return Fail(path, "its attributes could not be reset", GetLastError(), error);
        }
        repairs.push_back(Narrow(name) + ": read-only, hidden or system attribute cleared");
    }
    found.header.assign(kHeaderSize, '\0');
    DWORD got = 0;
    if (!ReadFile(entry.m_handle.get(), found.header.data(), kHeaderSize, &got, nullptr))
    {
        got = 0;
    }
    found.header.resize(got);
    found.handle = std::move(entry.m_handle);
    return true;
}

// Copies the first `size` bytes of an open file into a new file of the work folder, a
// piece at a time.
bool CopyOut(HANDLE from, ULONGLONG size, const std::wstring& to, std::string& error)
{
    const LARGE_INTEGER start = {};
    const UniqueHandle out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out.get() == INVALID_HANDLE_VALUE || !SetFilePointerEx(from, start, nullptr, FILE_BEGIN))
    {
        return Fail(to, "could not be made", GetLastError(), error);
    }
    std::vector<char> buffer(1 << 20);
    ULONGLONG left = size;
    while (left > 0)
    {
        const DWORD want = static_cast<DWORD>(std::min<ULONGLONG>(left, buffer.size()));
        DWORD got = 0;
        DWORD written = 0;
        if (!ReadFile(from, buffer.data(), want, &got, nullptr))
        {
            return Fail(to, "could not be copied", GetLastError(), error);
        }
        if (got == 0)
        {
            break; // the file became shorter: what is left is copied
        }
        if (!WriteFile(out.get(), buffer.data(), got, &written, nullptr) || written != got)
        {
            return Fail(to, "could not be written", GetLastError(), error);
        }
        left -= got;
    }
    return true;
}

// Writes a file of the helper's own in its work folder.
bool WriteNew(const std::wstring& path, const std::string& bytes, std::string& error)
{
    const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file.get() == INVALID_HANDLE_VALUE ||
        (!bytes.empty() && (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                       &written, nullptr) ||
                            written != bytes.size())) ||
        !FlushFileBuffers(file.get()))
    {
        return Fail(path, "could not be written", GetLastError(), error);
    }
    return true;
}

// "broken-20261217-214500": when a database was kept aside.
std::wstring DatedSuffix()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t text[32];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"broken-%04u%02u%02u-%02u%02u%02u",
                  now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    return text;
}

std::string Megabytes(ULONGLONG bytes)
{
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

// Puts the fresh database, its empty log and index from the work folder in place of the
// three score files. The old files are moved out of the way first, each through a handle
// opened as itself, the database first: a step that fails (a file in use) moves back what
// was moved, so the files stay as they were. With `aside`, the old database and its log go
// to "scores.db.broken-<date>-<time>" (and "-wal") for administrators only, else into the
// work folder, which is removed with them.
bool Replace(const std::wstring& score, const CWorkFolder& work, bool aside, std::wstring& keptAs,
             std::string& error)
{
    struct Old
    {
        const wchar_t* name;
        const wchar_t* gone;
        NoFollow::Entry entry;
        std::wstring movedTo;
    } olds[] = {{kScoreFiles[0], L"gone.db", {}, {}},
                {kScoreFiles[1], L"gone.db-wal", {}, {}},
                {kScoreFiles[2], L"gone.db-shm", {}, {}}};
    const auto undo = [&]()
    {
        for (Old& old : olds)
        {
            if (!old.movedTo.empty() &&
                NoFollow::Rename(old.entry.m_handle.get(), score + L"\\" + old.name))
            {
                old.movedTo.clear();
            }
        }
    };
    for (Old& old : olds)
    {
        const std::wstring path = score + L"\\" + old.name;
        DWORD code = ERROR_SUCCESS;
        if (!NoFollow::Open(path, DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER, old.entry, code))
        {
            return Fail(path, "is in use (is a game still running?)", code, error);
        }
        if (old.entry.m_kind != NoFollow::Kind::FILE && old.entry.m_kind != NoFollow::Kind::MISSING)
        {
            return Fail(path, "is no longer a file", ERROR_SUCCESS, error);
        }
    }
    for (Old& old : olds)
    {
        if (old.entry.m_kind == NoFollow::Kind::MISSING)
        {
            continue;
        }
        std::wstring to = work.File(old.gone);
        bool moved = false;
        if (aside && &old == &olds[0])
        {
            const std::wstring base = score + L"\\scores.db." + DatedSuffix();
            for (int other = 1; other <= 9 && !moved; ++other)
            {
                to = other == 1 ? base : base + L"-" + std::to_wstring(other);
                moved = NoFollow::Rename(old.entry.m_handle.get(), to);
            }
            keptAs = to;
        }
        else
        {
            if (aside && &old == &olds[1] && !keptAs.empty() && old.entry.m_size > 0)
            {
                to = keptAs + L"-wal"; // a log with rows that may belong to the database
            }
            moved = NoFollow::Rename(old.entry.m_handle.get(), to);
        }
        if (!moved)
        {
            const DWORD code = GetLastError();
            undo();
            return Fail(score + L"\\" + old.name, "could not be moved (is a game still running?)",
                        code, error);
        }
        old.movedTo = to;
        if (to != work.File(old.gone) && !MakePrivate(old.entry.m_handle.get()))
        {
            const DWORD code = GetLastError();
            undo();
            return Fail(to, "could not be made private", code, error);
        }
    }
    // The log and index first: an old log must never meet the fresh database.
    const wchar_t* fresh[][2] = {{L"fresh.db-wal", kScoreFiles[1]},
                                 {L"fresh.db-shm", kScoreFiles[2]},
                                 {L"fresh.db", kScoreFiles[0]}};
    for (const auto& move : fresh)
    {
        if (!MoveFileExW(work.File(move[0]).c_str(), (score + L"\\" + move[1]).c_str(),
                         MOVEFILE_WRITE_THROUGH))
        {
            const DWORD code = GetLastError();
            for (const auto& placed : fresh)
            {
                if (&placed == &move)
                {
                    break;
                }
                MoveFileExW((score + L"\\" + placed[1]).c_str(), work.File(placed[0]).c_str(), 0);
            }
            undo();
            keptAs.clear();
            return Fail(score + L"\\" + move[1], "could not be put in place", code, error);
        }
    }
    return true;
}

// Examines the database, its log and index in the score folder and, where a player left
// something the game cannot use, replaces them by a fresh database with the rows worth
// keeping and an empty log and index (so that no old log is ever replayed over it). False
// only when a score file must be refused; a repair that cannot be done is a line in
// `repairs` and leaves the files as they were.
bool RepairDatabase(const std::wstring& score, const std::string& emptyDatabase,
                    std::vector<std::string>& repairs, std::string& error)
{
    for (const wchar_t* name : kScoreFiles)
    {
        RemoveStreams(score + L"\\" + name, name, repairs);
    }
    Found found[3];
    for (int i = 0; i < 3; ++i)
    {
        if (!Inspect(score + L"\\" + kScoreFiles[i], kScoreFiles[i], found[i], repairs, error))
        {
            return false;
        }
    }
    const Found& database = found[0];
    const Found& log = found[1];
    const auto notRepaired = [&repairs](const std::string& why)
    {
        repairs.push_back("scores.db could not be repaired and stays as it was: " + why);
        return true;
    };
    std::vector<std::string> findings;
    bool rebuild = !database.exists || database.size == 0;
    bool aside = false;
    if (database.exists && database.size == 0)
    {
        findings.push_back("scores.db was empty: a fresh database made");
    }
    for (int i = 0; i < 3; ++i)
    {
        if (found[i].links > 1)
        {
            rebuild = true;
            findings.push_back(Narrow(kScoreFiles[i]) +
                               ": had more than one name (a hard link): a fresh file made");
        }
    }
    if (database.size > kMaxFileSize)
    {
        aside = true;
        findings.push_back("scores.db is larger than any score database (" +
                           Megabytes(database.size) + "): its rows are not read");
    }
    if (log.size > kMaxFileSize)
    {
        aside = true;
        findings.push_back("scores.db-wal is larger than any score database's log (" +
                           Megabytes(log.size) + "): the rows in it are not read");
    }
    CWorkFolder work(score);
    if (!work.Make(repairs))
    {
        return notRepaired("no work folder");
    }
    ScoreRepair::Contents contents;
    if (database.size > 0 && database.size <= kMaxFileSize)
    {
        if (!CopyOut(database.handle.get(), database.size, work.File(L"old.db"), error) ||
            (log.size > 0 && log.size <= kMaxFileSize &&
             !CopyOut(log.handle.get(), log.size, work.File(L"old.db-wal"), error)))
        {
            const std::string why = error;
            error.clear();
            return notRepaired(why);
        }
        contents = ScoreRepair::Read(Narrow(work.File(L"old.db")));
        findings.insert(findings.end(), contents.m_findings.begin(), contents.m_findings.end());
        // Bytes 18 and 19 of the header: the write and read versions, 2 for the log.
        const bool writeAheadLog =
            database.header.size() >= 20 && database.header[18] == 2 && database.header[19] == 2;
        if (!rebuild && !aside && writeAheadLog && ScoreRepair::IsSound(contents))
        {
            return true;
        }
        if (contents.m_readable && !writeAheadLog)
        {
            findings.push_back("scores.db was not in write-ahead-log mode: restored");
        }
        aside =
            aside || !contents.m_readable || contents.m_encoding != "UTF-8" || !contents.m_complete;
    }
    for (Found& file : found)
    {
        file.handle.reset();
    }
    std::vector<std::string> kept;
    std::string buildError;
    if (!WriteNew(work.File(L"fresh.db"), emptyDatabase, buildError) ||
        (contents.m_readable &&
         !ScoreRepair::Write(Narrow(work.File(L"fresh.db")), contents, kept, buildError)) ||
        !WriteNew(work.File(L"fresh.db-wal"), "", buildError) ||
        !WriteNew(work.File(L"fresh.db-shm"), "", buildError))
    {
        repairs.insert(repairs.end(), findings.begin(), findings.end());
        return notRepaired(buildError);
    }
    // (Closing the fresh database removed its log and index: empty ones take their place.)
    std::wstring keptAs;
    std::string replaceError;
    if (!Replace(score, work, aside, keptAs, replaceError))
    {
        repairs.insert(repairs.end(), findings.begin(), findings.end());
        return notRepaired(replaceError);
    }
    repairs.insert(repairs.end(), findings.begin(), findings.end());
    if (!keptAs.empty())
    {
        repairs.push_back("scores.db kept as " + Narrow(keptAs) +
                          " (for administrators only); a fresh one made");
    }
    repairs.insert(repairs.end(), kept.begin(), kept.end());
    if (database.exists)
    {
        repairs.push_back("scores.db-wal and scores.db-shm emptied");
    }
    std::vector<std::string> left;
    work.Clear(left);
    repairs.insert(repairs.end(), left.begin(), left.end());
    return true;
}
} // namespace

namespace ScoreFolder
{
std::vector<Entry> Entries(Target target)
{
    switch (target)
    {
    case Target::AppFolder:
    case Target::InstallFolder:
        return {{kSystem, kFull, kTree},
                {kAdministrators, kFull, kTree},
                {kUsers, kReadExecute, kTree}};
    case Target::ScoreFolder:
        return {{kSystem, kFull, kTree},
                {kAdministrators, kFull, kTree},
                {kUsers, kReadExecute, 0},         // list and pass through; create nothing
                {kUsers, kReadWrite, kFilesBelow}, // the files in it
                {kOwnerRights, kRead, kTree}};
    case Target::ScoreFile:
        return {{kSystem, kFull, 0},
                {kAdministrators, kFull, 0},
                {kUsers, kReadWrite, 0},
                {kOwnerRights, kRead, 0}};
    case Target::WorkFolder:
        return {{kSystem, kFull, kTree}, {kAdministrators, kFull, kTree}};
    case Target::KeptAside:
        return {{kSystem, kFull, 0}, {kAdministrators, kFull, 0}};
    }
    return {};
}

bool Describe(Target target, const wchar_t* owner, std::vector<BYTE>& list,
              std::vector<BYTE>& ownerSid, SECURITY_DESCRIPTOR& descriptor)
{
    const std::vector<Entry> entries = Entries(target);
    std::vector<std::vector<BYTE>> sids(entries.size());
    DWORD size = sizeof(ACL);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (!SidBytes(entries[i].sid, sids[i]))
        {
            return false;
        }
        size += static_cast<DWORD>(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sids[i].size());
    }
    list.assign(size, 0);
    const PACL acl = reinterpret_cast<PACL>(list.data());
    if (!InitializeAcl(acl, size, ACL_REVISION))
    {
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (!AddAccessAllowedAceEx(acl, ACL_REVISION, entries[i].flags, entries[i].mask,
                                   sids[i].data()))
        {
            return false;
        }
    }
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    {
        return false;
    }
    ownerSid.clear();
    if (owner != nullptr)
    {
        return SidBytes(owner, ownerSid) &&
               SetSecurityDescriptorOwner(&descriptor, ownerSid.data(), FALSE);
    }
    return true;
}

SECURITY_INFORMATION Parts(bool withOwner)
{
    return DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION |
           (withOwner ? OWNER_SECURITY_INFORMATION : 0);
}

const char* FolderRefusal(const Facts& facts, PSID installer)
{
    if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        return "is a junction or another reparse point, not a folder of its own";
    }
    if ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    {
        return "is not a folder";
    }
    if (facts.owner == nullptr || !IsValidSid(facts.owner))
    {
        return "has no owner";
    }
    if (IsSid(facts.owner, kSystem) || IsSid(facts.owner, kAdministrators) ||
        (installer != nullptr && EqualSid(facts.owner, installer)))
    {
        return nullptr;
    }
    return "belongs to another account than SYSTEM, Administrators or the one installing";
}

const char* FileRefusal(const Facts& facts)
{
    if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        return "is a link or another reparse point, not a file of its own";
    }
    if ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        return "is a folder, not a file";
    }
    if (facts.links != 1)
    {
        return "has more than one name (a hard link)";
    }
    return nullptr;
}

bool SecureInstallFolder(const std::wstring& folder, std::string& error)
{
    std::vector<BYTE> installer;
    if (!InstallerSid(installer))
    {
        return Fail(folder, "the installing account could not be read", GetLastError(), error);
    }
    std::wstring path = folder;
    while (path.size() > 3 && path.back() == L'\\')
    {
        path.pop_back();
    }
    return SecureFolder(path, Target::InstallFolder, installer.data(), error);
}

bool Secure(const std::wstring& appData, const std::string& emptyDatabase,
            std::vector<std::string>& repairs, std::string& error)
{
    std::vector<BYTE> installer;
    if (!InstallerSid(installer))
    {
        return Fail(appData, "the installing account could not be read", GetLastError(), error);
    }
    std::wstring base = appData;
    while (!base.empty() && base.back() == L'\\')
    {
        base.pop_back();
    }
    const std::wstring app = base + L"\\Quorbel";
    const std::wstring score = app + L"\\score";
    // Each folder before what lies in it: once its list is set, no user can put anything at
    // the next name, so opening that name through the folder reaches what the helper checks.
    if (!SecureFolder(app, Target::AppFolder, installer.data(), error) ||
        !SecureFolder(score, Target::ScoreFolder, installer.data(), error))
    {
        return false;
    }
    TidyScoreFolder(score, repairs);
    if (!RepairDatabase(score, emptyDatabase, repairs, error))
    {
        return false;
    }
    for (const wchar_t* name : kScoreFiles)
    {
        if (!SecureFile(score + L"\\" + name, error))
        {
            return false;
        }
    }
    return true;
}

bool RemoveScores(const std::wstring& appData, std::vector<std::string>& report)
{
    std::wstring base = appData;
    while (!base.empty() && base.back() == L'\\')
    {
        base.pop_back();
    }
    const std::wstring app = base + L"\\Quorbel";
    std::vector<std::string> left;
    NoFollow::Entry entry;
    DWORD code = ERROR_SUCCESS;
    if (NoFollow::Open(app, 0, entry, code) && entry.m_kind == NoFollow::Kind::MISSING)
    {
        report.push_back(Narrow(app) + ": not there");
        return true;
    }
    entry.m_handle.reset();
    const bool removed = NoFollow::Remove(app, left);
    report.insert(report.end(), left.begin(), left.end());
    report.push_back(Narrow(app) + (removed ? ": removed with everything in it"
                                            : ": not everything in it could be removed"));
    return removed;
}

const wchar_t* const kOldInstallNames[8] = {
    L"quorbel.exe", L"uninstall.exe", L"share-scores.exe", L"scores-empty.db", L"ImgData",
    L"Sound",       L"fonts",         L"licenses"};

bool RemoveOldInstall(const std::wstring& folder, std::vector<std::string>& report)
{
    std::wstring path = folder;
    while (path.size() > 3 && path.back() == L'\\')
    {
        path.pop_back();
    }
    std::vector<UniqueHandle> chain;
    std::string error;
    if (!NoFollow::OpenChain(path, DELETE | FILE_WRITE_ATTRIBUTES, chain, error))
    {
        report.push_back("the earlier installation " + Narrow(path) + " is left alone: " + error);
        return false;
    }
    if (chain.size() < 2)
    {
        report.push_back("the earlier installation " + Narrow(path) +
                         " is left alone: a drive's root");
        return false;
    }
    // Only a folder that holds the game's program or uninstaller is an installation of it.
    bool game = false;
    for (const wchar_t* name : {L"quorbel.exe", L"uninstall.exe"})
    {
        NoFollow::Entry entry;
        DWORD code = ERROR_SUCCESS;
        game = game || (NoFollow::Open(path + L"\\" + name, 0, entry, code) &&
                        entry.m_kind == NoFollow::Kind::FILE);
    }
    if (!game)
    {
        report.push_back("the earlier installation " + Narrow(path) +
                         " is left alone: it holds neither quorbel.exe nor uninstall.exe");
        return false;
    }
    bool removed = true;
    for (const wchar_t* name : kOldInstallNames)
    {
        std::vector<std::string> left;
        const std::wstring entry = path + L"\\" + name;
        removed = NoFollow::Remove(entry, left) && removed;
        report.insert(report.end(), left.begin(), left.end());
    }
    // The folder goes once it is empty: what else a player put there stays with it.
    if (removed && NoFollow::Delete(chain.back().get()))
    {
        report.push_back("the earlier installation " + Narrow(path) + " removed");
        return true;
    }
    report.push_back("the earlier installation " + Narrow(path) +
                     (removed ? ": the game's files removed; the folder holds other files and stays"
                              : ": not all of the game's files could be removed"));
    return false;
}

std::wstring ExtraStream(const std::wstring& streamName)
{
    const std::wstring data = L":$DATA";
    if (streamName.empty() || streamName[0] != L':')
    {
        return L"";
    }
    if (streamName.size() < data.size() ||
        streamName.compare(streamName.size() - data.size(), data.size(), data) != 0)
    {
        return streamName; // a stream of another type: named whole
    }
    const std::wstring name = streamName.substr(1, streamName.size() - data.size() - 1);
    return name.empty() ? L"" : L":" + name;
}
} // namespace ScoreFolder
