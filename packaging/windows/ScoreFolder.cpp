// ScoreFolder: the access lists of the shared score folder, the checks of what the setup
// program's helper finds on disk, and the securing itself (see ScoreFolder.h).
#include "ScoreFolder.h"

#include "ScoreRepair.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <memory>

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

struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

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

std::string Narrow(const std::wstring& wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                        length, nullptr, nullptr);
    return narrow;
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
    const UniqueHandle folder(OpenNoFollow(path, READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                                           OPEN_EXISTING, nullptr));
    if (folder.get() == INVALID_HANDLE_VALUE)
    {
        return Fail(path, "could not be opened", GetLastError(), error);
    }
    ScoreFolder::Facts facts = {};
    ULONGLONG size = 0;
    LocalMemory owner;
    if (!ReadFacts(folder.get(), facts, size, owner))
    {
        return Fail(path, "could not be read", GetLastError(), error);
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

// A score file as the helper found it.
struct Found
{
    bool exists = false;
    DWORD links = 0;
    std::string bytes; // the content of the database and of its log
};

// The largest database the helper reads into memory: far more than any family's games.
constexpr ULONGLONG kMaxFileSize = 256ULL * 1024 * 1024;

// Opens a score file without following reparse points, refuses a folder or a link there,
// clears a read-only, hidden or system attribute and, with `read`, reads the content.
bool Inspect(const std::wstring& path, const wchar_t* name, bool read, Found& found,
             std::vector<std::string>& repairs, std::string& error)
{
    const UniqueHandle file(OpenNoFollow(
        path, READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | FILE_READ_DATA,
        OPEN_EXISTING, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
    {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || Fail(path, "could not be opened", code, error);
    }
    ScoreFolder::Facts facts = {};
    ULONGLONG size = 0;
    LocalMemory owner;
    if (!ReadFacts(file.get(), facts, size, owner))
    {
        return Fail(path, "could not be read", GetLastError(), error);
    }
    if ((facts.attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    {
        return Fail(path, ScoreFolder::FileRefusal(facts), ERROR_SUCCESS, error);
    }
    found.exists = true;
    found.links = facts.links;
    constexpr DWORD kPlayerAttributes =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if ((facts.attributes & kPlayerAttributes) != 0)
    {
        FILE_BASIC_INFO info = {}; // zero times stay as they are
        info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &info, sizeof(info)))
        {
            return Fail(path, "its attributes could not be reset", GetLastError(), error);
        }
        repairs.push_back(Narrow(name) + ": read-only, hidden or system attribute cleared");
    }
    if (!read)
    {
        return true;
    }
    if (size > kMaxFileSize)
    {
        return Fail(path, "is larger than any score database", ERROR_SUCCESS, error);
    }
    found.bytes.assign(static_cast<std::size_t>(size), '\0');
    DWORD got = 0;
    if (size > 0 &&
        (!ReadFile(file.get(), found.bytes.data(), static_cast<DWORD>(size), &got, nullptr) ||
         got != size))
    {
        return Fail(path, "could not be read", GetLastError(), error);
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

// The helper's own folder beside the score files for the copies it examines and the fresh
// files it builds; only administrators can make anything in the score folder, so whatever
// is left at its name is an interrupted run's.
class WorkFolder
{
public:
    explicit WorkFolder(const std::wstring& score) : m_path(score + L"\\repair") {}
    ~WorkFolder() { Clear(); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool Make(std::string& error)
    {
        Clear();
        std::vector<BYTE> list;
        std::vector<BYTE> noOwner;
        SECURITY_DESCRIPTOR descriptor;
        if (!ScoreFolder::Describe(ScoreFolder::Target::AppFolder, nullptr, list, noOwner,
                                   descriptor))
        {
            return Fail(m_path, "the access list could not be built", GetLastError(), error);
        }
        SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
        if (!CreateDirectoryW(m_path.c_str(), &attributes))
        {
            return Fail(m_path, "the work folder could not be made", GetLastError(), error);
        }
        return true;
    }
    std::wstring File(const wchar_t* name) const { return m_path + L"\\" + name; }

private:
    void Clear()
    {
        for (const wchar_t* name : kWorkFiles)
        {
            DeleteFileW(File(name).c_str());
        }
        RemoveDirectoryW(m_path.c_str());
    }

    static constexpr const wchar_t* kWorkFiles[] = {
        L"old.db",   L"old.db-wal",   L"old.db-shm",   L"old.db-journal",
        L"fresh.db", L"fresh.db-wal", L"fresh.db-shm", L"fresh.db-journal"};
    std::wstring m_path;
};

// "broken-20261217-214500": when a kept-aside database was found broken.
std::wstring DatedSuffix()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t text[32];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"broken-%04u%02u%02u-%02u%02u%02u",
                  now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    return text;
}

bool Move(const std::wstring& from, const std::wstring& to, DWORD flags, std::string& error)
{
    if (!MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH))
    {
        return Fail(to, "could not be replaced (is a game still running?)", GetLastError(), error);
    }
    return true;
}

// Examines the database, its log and index in the score folder and, where a player left
// something the game cannot use, replaces them by a fresh database with the rows worth
// keeping and an empty log and index (so that no old log is ever replayed over it).
bool RepairDatabase(const std::wstring& score, const std::string& emptyDatabase,
                    std::vector<std::string>& repairs, std::string& error)
{
    Found found[3];
    for (int i = 0; i < 3; ++i)
    {
        if (!Inspect(score + L"\\" + kScoreFiles[i], kScoreFiles[i], i < 2, found[i], repairs,
                     error))
        {
            return false;
        }
    }
    const Found& database = found[0];
    const Found& log = found[1];
    bool rebuild = !database.exists || database.bytes.empty();
    bool copyRows = false;
    bool keepAside = false;
    if (database.exists && database.bytes.empty())
    {
        repairs.push_back("scores.db was empty: a fresh database made");
    }
    for (int i = 0; i < 3; ++i)
    {
        if (found[i].links > 1)
        {
            rebuild = true;
            repairs.push_back(Narrow(kScoreFiles[i]) +
                              ": had more than one name (a hard link): a fresh file made");
        }
    }
    WorkFolder work(score);
    if (!work.Make(error))
    {
        return false;
    }
    const std::string oldCopy = Narrow(work.File(L"old.db"));
    if (!database.bytes.empty())
    {
        if (!WriteNew(work.File(L"old.db"), database.bytes, error) ||
            (!log.bytes.empty() && !WriteNew(work.File(L"old.db-wal"), log.bytes, error)))
        {
            return false;
        }
        const bool writeAheadLog =
            database.bytes.size() >= 20 && database.bytes[18] == 2 && database.bytes[19] == 2;
        const ScoreRepair::Examination examination = ScoreRepair::Examine(oldCopy, writeAheadLog);
        repairs.insert(repairs.end(), examination.findings.begin(), examination.findings.end());
        keepAside = examination.state == ScoreRepair::State::Broken;
        rebuild = rebuild || examination.state != ScoreRepair::State::Sound;
        copyRows = !keepAside;
    }
    if (!rebuild)
    {
        return true;
    }
    std::vector<std::string> kept;
    std::string buildError;
    if (!WriteNew(work.File(L"fresh.db"), emptyDatabase, error))
    {
        return false;
    }
    // Without rows to keep, the fresh database is the empty one as the setup carries it.
    if (copyRows && !ScoreRepair::Build(Narrow(work.File(L"fresh.db")), oldCopy, kept, buildError))
    {
        return Fail(work.File(L"fresh.db"), buildError.c_str(), ERROR_SUCCESS, error);
    }
    // Closing the fresh database removed its log and index: empty ones take their place.
    if (!WriteNew(work.File(L"fresh.db-wal"), "", error) ||
        !WriteNew(work.File(L"fresh.db-shm"), "", error))
    {
        return false;
    }
    const std::wstring databasePath = score + L"\\scores.db";
    if (keepAside)
    {
        const std::wstring aside = databasePath + L"." + DatedSuffix();
        if (!Move(databasePath, aside, 0, error))
        {
            return false;
        }
        repairs.push_back("the unreadable scores.db kept as " + Narrow(aside) +
                          "; a fresh one made");
    }
    // The log and index first: an old log must never meet the fresh database.
    const struct
    {
        const wchar_t* from;
        const wchar_t* to;
    } kMoves[] = {{L"fresh.db-wal", L"scores.db-wal"},
                  {L"fresh.db-shm", L"scores.db-shm"},
                  {L"fresh.db", L"scores.db"}};
    for (const auto& move : kMoves)
    {
        if (!Move(work.File(move.from), score + L"\\" + move.to, MOVEFILE_REPLACE_EXISTING, error))
        {
            return false;
        }
    }
    if (database.exists)
    {
        repairs.insert(repairs.end(), kept.begin(), kept.end());
        repairs.push_back("scores.db-wal and scores.db-shm emptied");
    }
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
} // namespace ScoreFolder
