// Tests of the shared score folder's rules (packaging/windows/ScoreFolder.cpp, the code of
// share-scores.exe). Wine keeps no access lists on disk, so the lists are checked as built in
// memory: every entry's SID, rights and inheritance flags, and the protection. The checks of
// what the helper finds on disk are tried on facts in memory (a junction, foreign owners),
// and the securing itself on real folders under Wine: what it makes, the rows it keeps on a
// second run, the things planted at its names that it refuses, and what another player can
// leave in the score files, which the game survives and the helper repairs: rows out of
// bounds, another text encoding, more rows than the game keeps, files over the size limit.
// Then the removal of the scores and of an earlier install folder, and the stream names.
#include "ScoreFolder.h"
#include "learn/Learning.h"
#include "scores/CDBConnection.h"
#include "scores/ScoreSchema.h"
#include "scores/ScoreTable.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <sqlite3.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr BYTE OI = OBJECT_INHERIT_ACE;
constexpr BYTE CI = CONTAINER_INHERIT_ACE;
constexpr BYTE IO = INHERIT_ONLY_ACE;

struct ExpectedEntry
{
    const char* sid;
    ACCESS_MASK mask;
    BYTE flags;
};

// As icacls names them: F (full), RX (read and execute), R,W (read and write), R (read).
constexpr ACCESS_MASK F = 0x1F01FF;
constexpr ACCESS_MASK RX = 0x1200A9;
constexpr ACCESS_MASK RW = 0x12019F;
constexpr ACCESS_MASK R = 0x120089;

struct ListCase
{
    ScoreFolder::Target target;
    std::vector<ExpectedEntry> entries;
};

const ListCase kLists[] = {
    {ScoreFolder::Target::AppFolder,
     {{"S-1-5-18", F, OI | CI}, {"S-1-5-32-544", F, OI | CI}, {"S-1-5-32-545", RX, OI | CI}}},
    {ScoreFolder::Target::ScoreFolder,
     {{"S-1-5-18", F, OI | CI},
      {"S-1-5-32-544", F, OI | CI},
      {"S-1-5-32-545", RX, 0},
      {"S-1-5-32-545", RW, OI | IO},
      {"S-1-3-4", R, OI | CI}}},
    {ScoreFolder::Target::ScoreFile,
     {{"S-1-5-18", F, 0}, {"S-1-5-32-544", F, 0}, {"S-1-5-32-545", RW, 0}, {"S-1-3-4", R, 0}}},
    {ScoreFolder::Target::InstallFolder,
     {{"S-1-5-18", F, OI | CI}, {"S-1-5-32-544", F, OI | CI}, {"S-1-5-32-545", RX, OI | CI}}},
    // The copies of the children's rows: administrators only.
    {ScoreFolder::Target::WorkFolder, {{"S-1-5-18", F, OI | CI}, {"S-1-5-32-544", F, OI | CI}}},
    {ScoreFolder::Target::KeptAside, {{"S-1-5-18", F, 0}, {"S-1-5-32-544", F, 0}}},
};

std::string SidText(PSID sid)
{
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text))
    {
        return "(invalid)";
    }
    std::string result = text;
    LocalFree(text);
    return result;
}

TEST(ScoreFolderListTest, EachListHoldsExactlyItsEntriesAndIsProtected)
{
    for (const ListCase& c : kLists)
    {
        const int target = static_cast<int>(c.target);
        for (const wchar_t* owner : {static_cast<const wchar_t*>(nullptr), L"S-1-5-32-544"})
        {
            std::vector<BYTE> list;
            std::vector<BYTE> ownerSid;
            SECURITY_DESCRIPTOR descriptor;
            ASSERT_TRUE(ScoreFolder::Describe(c.target, owner, list, ownerSid, descriptor))
                << target << " " << GetLastError();
            EXPECT_TRUE(IsValidSecurityDescriptor(&descriptor)) << target;

            SECURITY_DESCRIPTOR_CONTROL control = 0;
            DWORD revision = 0;
            ASSERT_TRUE(GetSecurityDescriptorControl(&descriptor, &control, &revision));
            EXPECT_EQ(control & (SE_DACL_PRESENT | SE_DACL_PROTECTED),
                      SE_DACL_PRESENT | SE_DACL_PROTECTED)
                << target;
            PSID setOwner = nullptr;
            BOOL defaulted = TRUE;
            ASSERT_TRUE(GetSecurityDescriptorOwner(&descriptor, &setOwner, &defaulted));
            EXPECT_EQ(setOwner == nullptr ? "" : SidText(setOwner),
                      owner == nullptr ? "" : "S-1-5-32-544");
            const SECURITY_INFORMATION parts = ScoreFolder::Parts(owner != nullptr);
            EXPECT_EQ(parts, static_cast<SECURITY_INFORMATION>(
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION |
                                 (owner != nullptr ? OWNER_SECURITY_INFORMATION : 0)));

            BOOL present = FALSE;
            PACL acl = nullptr;
            ASSERT_TRUE(GetSecurityDescriptorDacl(&descriptor, &present, &acl, &defaulted));
            ASSERT_TRUE(present && acl != nullptr && IsValidAcl(acl)) << target;
            ASSERT_EQ(acl->AceCount, c.entries.size()) << target;
            for (WORD i = 0; i < acl->AceCount; ++i)
            {
                void* raw = nullptr;
                ASSERT_TRUE(GetAce(acl, i, &raw));
                const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
                const ExpectedEntry& expected = c.entries[i];
                EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << target << "/" << i;
                EXPECT_EQ(SidText(const_cast<DWORD*>(&ace->SidStart)), expected.sid)
                    << target << "/" << i;
                EXPECT_EQ(ace->Mask, expected.mask) << target << "/" << i << std::hex;
                EXPECT_EQ(ace->Header.AceFlags, expected.flags) << target << "/" << i;
            }
        }
    }
}

// A SID from its text, kept alive by the test.
std::vector<BYTE> Sid(const char* text)
{
    PSID sid = nullptr;
    EXPECT_TRUE(ConvertStringSidToSidA(text, &sid)) << text;
    std::vector<BYTE> bytes(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
    LocalFree(sid);
    return bytes;
}

struct FactsCase
{
    const char* what;
    DWORD attributes;
    DWORD links;
    const char* owner;
    bool folderRefused;
    bool fileRefused;
};

// The installing account in these cases.
constexpr const char* kInstaller = "S-1-5-21-1004336348-1177238915-682003330-1000";

const FactsCase kFacts[] = {
    {"folder of SYSTEM", FILE_ATTRIBUTE_DIRECTORY, 1, "S-1-5-18", false, true},
    {"folder of Administrators", FILE_ATTRIBUTE_DIRECTORY, 1, "S-1-5-32-544", false, true},
    {"folder of the installer", FILE_ATTRIBUTE_DIRECTORY, 1, kInstaller, false, true},
    {"folder of another user", FILE_ATTRIBUTE_DIRECTORY, 1,
     "S-1-5-21-1004336348-1177238915-682003330-1001", true, true},
    {"folder of Users", FILE_ATTRIBUTE_DIRECTORY, 1, "S-1-5-32-545", true, true},
    {"folder of Everyone", FILE_ATTRIBUTE_DIRECTORY, 1, "S-1-1-0", true, true},
    {"folder of CREATOR OWNER", FILE_ATTRIBUTE_DIRECTORY, 1, "S-1-3-0", true, true},
    {"junction of Administrators", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 1,
     "S-1-5-32-544", true, true},
    {"file of Administrators", FILE_ATTRIBUTE_ARCHIVE, 1, "S-1-5-32-544", true, false},
    {"file of another user", FILE_ATTRIBUTE_NORMAL, 1,
     "S-1-5-21-1004336348-1177238915-682003330-1001", true, false},
    {"file with a second name", FILE_ATTRIBUTE_ARCHIVE, 2, "S-1-5-32-544", true, true},
    {"symbolic link to a file", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, 1,
     "S-1-5-32-544", true, true},
};

TEST(ScoreFolderChecksTest, JunctionsLinksAndForeignFoldersAreRefused)
{
    std::vector<BYTE> installer = Sid(kInstaller);
    for (const FactsCase& c : kFacts)
    {
        std::vector<BYTE> owner = Sid(c.owner);
        const ScoreFolder::Facts facts = {c.attributes, c.links, owner.data()};
        const char* folder = ScoreFolder::FolderRefusal(facts, installer.data());
        const char* file = ScoreFolder::FileRefusal(facts);
        EXPECT_EQ(folder != nullptr, c.folderRefused) << c.what << ": " << (folder ? folder : "");
        EXPECT_EQ(file != nullptr, c.fileRefused) << c.what << ": " << (file ? file : "");
    }
    // Without a known installer only SYSTEM and Administrators own a usable folder.
    std::vector<BYTE> user = Sid(kInstaller);
    EXPECT_NE(ScoreFolder::FolderRefusal({FILE_ATTRIBUTE_DIRECTORY, 1, user.data()}, nullptr),
              nullptr);
}

// Real folders under Wine: an application-data folder of the test's own.
class ScoreFolderSecureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_appData =
            fs::temp_directory_path() / ("quorbel-secure-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(m_appData, m_ignored);
        fs::create_directories(m_appData);
        m_score = m_appData / "Quorbel" / "score";
        // The empty database as the build makes it: no table, write-ahead-log mode.
        const fs::path empty = m_appData / "empty.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(empty.string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        m_emptyDatabase = Read(empty);
        ASSERT_EQ(m_emptyDatabase.substr(0, 16), std::string("SQLite format 3\0", 16));
        fs::remove(empty);
    }
    void TearDown() override
    {
        CDBConnection::Del();
        fs::remove_all(m_appData, m_ignored);
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    bool Secure(std::string& error)
    {
        m_repairs.clear();
        return ScoreFolder::Secure(m_appData.wstring() + L"\\", m_emptyDatabase, m_repairs, error);
    }

    std::string Repairs() const
    {
        std::string all;
        for (const std::string& line : m_repairs)
        {
            all += line + "\n";
        }
        return all;
    }

    fs::path m_appData;
    fs::path m_score;
    std::string m_emptyDatabase;
    std::vector<std::string> m_repairs;
    std::error_code m_ignored;
};

TEST_F(ScoreFolderSecureTest, MakesTheFilesTheGameNeedsAndKeepsTheirRowsOnASecondRun)
{
    std::string error;
    ASSERT_TRUE(Secure(error)) << error;
    EXPECT_EQ(Read(m_score / "scores.db"), m_emptyDatabase);
    EXPECT_EQ(fs::file_size(m_score / "scores.db-wal"), 0u);
    EXPECT_EQ(fs::file_size(m_score / "scores.db-shm"), 0u);

    // The game stores rows in what the helper made, in its write-ahead log.
    const std::string path = (m_score / "scores.db").string();
    ASSERT_TRUE(CDBConnection::Get()->Open(path));
    ASSERT_TRUE(CDBConnection::Get()->InsertScore("Anna", 300));
    ASSERT_TRUE(CDBConnection::Get()->InsertScore("Ben", 500));
    CDBConnection::Del();
    EXPECT_GT(fs::file_size(m_score / "scores.db-wal"), 0u); // kept when the game closes

    // Installing again (with the database and its log there) keeps every row.
    ASSERT_TRUE(Secure(error)) << error;
    ASSERT_TRUE(CDBConnection::Get()->Open(path));
    const auto rows = CDBConnection::Get()->GetHighscores();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, "Ben");
    EXPECT_EQ(rows[1].first, "Anna");
    CDBConnection::Del();

    EXPECT_EQ(Repairs(), "");
    EXPECT_GT(fs::file_size(m_score / "scores.db-wal"), 0u); // a sound database keeps its log

    // An empty database file (made by hand, or left by a game that could not write) is
    // filled, and its log and index are emptied: replayed over the fresh database, the old
    // log would bring back the rows of the database that was emptied.
    fs::resize_file(m_score / "scores.db", 0);
    ASSERT_TRUE(Secure(error)) << error;
    EXPECT_NE(Repairs().find("scores.db was empty"), std::string::npos) << Repairs();
    EXPECT_EQ(fs::file_size(m_score / "scores.db-wal"), 0u);
    EXPECT_EQ(fs::file_size(m_score / "scores.db-shm"), 0u);
    ASSERT_TRUE(CDBConnection::Get()->Open(path));
    EXPECT_EQ(CDBConnection::Get()->GetHighscores(), std::vector<CDBConnection::Row>{});
}

TEST_F(ScoreFolderSecureTest, TheInstallFolderIsMadeAndAFolderOfAnotherAccountRefused)
{
    const fs::path install = m_appData / "Program Files" / "Quorbel";
    fs::create_directories(install.parent_path());
    std::string error;
    ASSERT_TRUE(ScoreFolder::SecureInstallFolder(install.wstring() + L"\\", error)) << error;
    EXPECT_TRUE(fs::is_directory(install));
    ASSERT_TRUE(ScoreFolder::SecureInstallFolder(install.wstring(), error)) << error;

    fs::remove(install);
    std::ofstream(install) << "planted";
    EXPECT_FALSE(ScoreFolder::SecureInstallFolder(install.wstring(), error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
}

// What a user could have put at one of the helper's names before the rules were tight.
struct PlantCase
{
    const char* what;
    const char* path; // under the application-data folder
    bool folder;      // a folder there, or a file
    const char* reason;
};

TEST_F(ScoreFolderSecureTest, ThingsPlantedAtItsNamesAreRefused)
{
    const PlantCase cases[] = {
        {"a file as the program folder", "Quorbel", false, "is not a folder"},
        {"a file as the score folder", "Quorbel/score", false, "is not a folder"},
        {"a folder as the database", "Quorbel/score/scores.db", true, "is a folder"},
        {"a folder as the log", "Quorbel/score/scores.db-wal", true, "is a folder"},
    };
    for (const PlantCase& c : cases)
    {
        fs::remove_all(m_appData / "Quorbel");
        const fs::path planted = m_appData / c.path;
        fs::create_directories(planted.parent_path());
        if (c.folder)
        {
            fs::create_directory(planted);
        }
        else
        {
            std::ofstream(planted) << "planted";
        }
        std::string error;
        EXPECT_FALSE(Secure(error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(fs::is_directory(planted), c.folder) << c.what << ": changed";
    }
}

// What another player can do to the score files with the rights every user holds: write
// them, change their attributes, make a second name for them.
struct LeftCase
{
    const char* what;
    std::function<void(const fs::path& score, const fs::path& appData)> leave;
    const char* repair;             // in the helper's report
    std::vector<std::string> after; // the names the game lists once the helper ran
};

// A player's own connection: no schema check, no bound, the log kept as the game keeps it.
void PlayerRuns(const fs::path& database, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.string().c_str(), &db), SQLITE_OK);
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::vector<std::string> Names(const std::vector<CDBConnection::Row>& rows)
{
    std::vector<std::string> names;
    for (const CDBConnection::Row& row : rows)
    {
        names.push_back(row.first);
    }
    return names;
}

TEST_F(ScoreFolderSecureTest, WhatAnotherPlayerLeftTheGameSurvivesAndTheHelperRepairs)
{
    const std::vector<std::string> stored = {"Ben", "Anna", "Cleo"};
    const LeftCase cases[] = {
        {"a recursive view in place of scores",
         [](const fs::path& score, const fs::path&)
         {
             PlayerRuns(score / "scores.db",
                        "alter table scores rename to hidden; create view scores(name, score) "
                        "as with recursive n(i) as (select 1 union all select i + 1 from n) "
                        "select 'x', i from n order by i desc;");
         },
         "view 'scores'",
         {}},
        {"a trigger that deletes every row",
         [](const fs::path& score, const fs::path&)
         {
             PlayerRuns(score / "scores.db", "create trigger wipe after insert on scores "
                                             "begin delete from scores; end;");
         },
         "trigger 'wipe'", stored},
        {"an extra table",
         [](const fs::path& score, const fs::path&)
         { PlayerRuns(score / "scores.db", "create table junk(x); insert into junk values(1);"); },
         "table 'junk'", stored},
        {"a hard link to scores.db",
         [](const fs::path& score, const fs::path& appData)
         {
             ASSERT_TRUE(CreateHardLinkW((appData / "mine.db").c_str(),
                                         (score / "scores.db").c_str(), nullptr))
                 << GetLastError();
         },
         "more than one name", stored},
        {"an emptied database beside a full log",
         [](const fs::path& score, const fs::path&) { fs::resize_file(score / "scores.db", 0); },
         "scores.db was empty",
         {}},
        {"a read-only and hidden attribute",
         [](const fs::path& score, const fs::path&)
         {
             for (const char* name : {"scores.db", "scores.db-wal", "scores.db-shm"})
             {
                 ASSERT_TRUE(SetFileAttributesW((score / name).c_str(),
                                                FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
             }
         },
         "attribute cleared", stored},
        {"journal mode OFF",
         [](const fs::path& score, const fs::path&)
         {
             PlayerRuns(score / "scores.db", "PRAGMA journal_mode=OFF;");
             std::ifstream in(score / "scores.db", std::ios::binary);
             char header[20] = {};
             in.read(header, sizeof(header));
             ASSERT_EQ(header[18], 1) << "still in write-ahead-log mode";
         },
         "write-ahead-log mode", stored},
        {"a file that is no database, with an empty log",
         [](const fs::path& score, const fs::path&)
         {
             // (With the log full, SQLite would read the database's first page from the log.)
             std::ofstream(score / "scores.db", std::ios::binary | std::ios::trunc)
                 << std::string(4096, 'x');
             fs::resize_file(score / "scores.db-wal", 0);
         },
         "kept as",
         {}},
    };
    const auto limit = std::chrono::milliseconds(2 * ScoreSchema::kStatementLimitMs);
    const fs::path database = m_score / "scores.db";
    // A score folder as the setup leaves it, three games stored by the game, and what the
    // other player left.
    const auto prepare = [&](const LeftCase& c)
    {
        fs::remove_all(m_appData / "Quorbel");
        fs::remove(m_appData / "mine.db", m_ignored);
        std::string error;
        ASSERT_TRUE(Secure(error)) << error;
        ASSERT_TRUE(CDBConnection::Get()->Open(database.string()));
        for (const auto& [name, score] : {std::pair{"Anna", 300}, {"Ben", 500}, {"Cleo", 100}})
        {
            ASSERT_TRUE(CDBConnection::Get()->InsertScore(name, score));
        }
        CDBConnection::Del();
        c.leave(m_score, m_appData);
    };
    for (const LeftCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(prepare(c));

        // The game meets it: an answer within its limit, and a store that runs no trigger.
        ASSERT_TRUE(CDBConnection::Get()->Open(database.string()));
        EXPECT_EQ(GetFileAttributesW(database.c_str()) & FILE_ATTRIBUTE_READONLY, 0u)
            << "the game left the read-only attribute";
        auto began = std::chrono::steady_clock::now();
        CDBConnection::Get()->GetHighscores();
        CDBConnection::Get()->InsertScore("Dora", 50);
        EXPECT_LT(std::chrono::steady_clock::now() - began, limit);
        CDBConnection::Del();
        if (c.after == stored)
        {
            sqlite3* db = nullptr;
            sqlite3_stmt* count = nullptr;
            ASSERT_EQ(sqlite3_open(database.string().c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_prepare_v2(db,
                                         "select count(*) from scores where name in ('Anna', "
                                         "'Ben', 'Cleo');",
                                         -1, &count, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int(count, 0), 3) << "a row was deleted";
            sqlite3_finalize(count);
            sqlite3_close(db);
        }

        ASSERT_NO_FATAL_FAILURE(prepare(c));
        std::string error;
        // The setup's helper repairs it and says so.
        ASSERT_TRUE(Secure(error)) << error;
        EXPECT_NE(Repairs().find(c.repair), std::string::npos) << Repairs();
        BY_HANDLE_FILE_INFORMATION info = {};
        {
            const HANDLE file =
                CreateFileW(database.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            ASSERT_TRUE(GetFileInformationByHandle(file, &info));
            CloseHandle(file);
        }
        EXPECT_EQ(info.nNumberOfLinks, 1u);
        EXPECT_EQ(info.dwFileAttributes &
                      (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                  0u);
        const std::string header = Read(database).substr(0, 20);
        ASSERT_EQ(header.size(), 20u);
        EXPECT_EQ(header.substr(18, 2), std::string("\2\2", 2)) << "not in write-ahead-log mode";

        // The game lists the rows worth keeping, none that was deleted, and stores again.
        ASSERT_TRUE(CDBConnection::Get()->Open(database.string()));
        began = std::chrono::steady_clock::now();
        EXPECT_EQ(Names(CDBConnection::Get()->GetHighscores()), c.after);
        EXPECT_LT(std::chrono::steady_clock::now() - began, limit);
        ASSERT_TRUE(CDBConnection::Get()->InsertScore("Eve", 900));
        std::vector<std::string> expected = {"Eve"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        expected.resize(std::min<std::size_t>(expected.size(), 3));
        EXPECT_EQ(Names(CDBConnection::Get()->GetHighscores()), expected);
        CDBConnection::Del();
        if (fs::exists(m_appData / "mine.db"))
        {
            // The player's second name kept the old file; the game's store did not reach it.
            EXPECT_EQ(fs::hard_link_count(m_appData / "mine.db"), 1u);
            EXPECT_EQ(Read(m_appData / "mine.db").find("Eve"), std::string::npos);
        }
    }
    bool keptAside = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_score))
    {
        keptAside =
            keptAside || entry.path().filename().string().rfind("scores.db.broken-", 0) == 0;
    }
    EXPECT_TRUE(keptAside) << "the file that is no database was not kept aside";
    EXPECT_FALSE(fs::exists(m_score / "repair"));
}
} // namespace

namespace
{
// Runs a query on a database and returns its rows, each column as text ("NULL" for none).
std::vector<std::string> Query(const fs::path& database, const char* sql)
{
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    EXPECT_EQ(sqlite3_open_v2(database.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db);
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW)
    {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
        {
            const unsigned char* text = sqlite3_column_text(statement, i);
            row += (i > 0 ? "|" : "") +
                   std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// The names in the score folder that begin with "scores.db.broken-".
std::vector<fs::path> KeptAside(const fs::path& score)
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(score))
    {
        if (entry.path().filename().string().rfind("scores.db.broken-", 0) == 0)
        {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A sound practice row's values after its name, kind and numbers: no account, shown and
// answered twice in 3 s, the slowest in 2 s, box 0, stamp as given.
std::string SoundPractice(const char* name, int lhs, int rhs, long long stamp)
{
    return std::string("('") + name + "', 0, " + std::to_string(lhs) + ", " + std::to_string(rhs) +
           ", -1, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, " + std::to_string(stamp) + ")";
}

class ScoreRepairTest : public ScoreFolderSecureTest
{
protected:
    void SetUp() override
    {
        ScoreFolderSecureTest::SetUp();
        std::string error;
        ASSERT_TRUE(Secure(error)) << error;
        m_database = m_score / "scores.db";
    }

    // What a player writes in place of the game's database, from an empty file: `sql` runs
    // on it as it is, the log and index are left empty.
    void PlayerWrites(const std::string& sql)
    {
        for (const char* name : {"scores.db", "scores.db-wal", "scores.db-shm"})
        {
            fs::remove(m_score / name);
        }
        PlayerRuns(m_database, sql.c_str());
        for (const char* name : {"scores.db-wal", "scores.db-shm"})
        {
            std::ofstream(m_score / name, std::ios::binary | std::ios::app).close();
        }
    }

    // Runs the helper; then the database must be the game's: UTF-8, write-ahead-log mode,
    // nothing but its tables (none where no rows could be read), an empty log and index.
    void Repair(const std::vector<std::string>& tables = {"practice", "scores"})
    {
        std::string error;
        ASSERT_TRUE(Secure(error)) << error;
        EXPECT_EQ(Query(m_database, "PRAGMA encoding;"), std::vector<std::string>{"UTF-8"});
        EXPECT_EQ(Read(m_database).substr(18, 2), std::string("\2\2", 2));
        EXPECT_EQ(Query(m_database, "select name from sqlite_schema order by name;"), tables);
        EXPECT_FALSE(fs::exists(m_score / "repair"));
    }

    fs::path m_database;
};

TEST_F(ScoreRepairTest, RowsOutOfBoundsAreDroppedAndCounted)
{
    // The sound rows among rows no game makes: a number beyond int, counts beyond any
    // record, an account or stamp out of range, columns of other types.
    const std::string unsoundPractice[] = {
        "('Mia', 3, 2147483648, -1, -1, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, 1)",
        "('Mia', 0, 5, 5, -1, 2, 4611686018427387904, 0, 3000, 2000, 0, 0, 0, 0, 0, 1)",
        "('Mia', 0, 6, 6, 4294967296, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, 1)",
        "('Mia', 0, 7, 7, -2, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, 1)",
        "('Mia', 0, 8, 8, -1, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, 0)",
        "('Mia', 0, 9, 9, -1, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, 9007199254740993)",
        "('Mia', 0, 9, 8, -1, 2, 2, 0, 3000, 2000, 99, 0, 0, 0, 0, 1)",
        "(x'4d6961', 0, 9, 7, -1, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, 1)",
        "('Mia', 0.5, 9, 6, -1, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, 1)",
        "('Mia', 0, 9, 5, -1, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, 'one')",
    };
    std::string sql = std::string(ScoreTable::kCreateTable) + ScoreTable::kCreatePractice +
                      "PRAGMA journal_mode=WAL; insert into practice values " +
                      SoundPractice("Mia", 3, 4, 5) + ", " + SoundPractice("Tom", 2, 2, 6);
    for (const std::string& row : unsoundPractice)
    {
        sql += ", " + row;
    }
    sql += "; insert into scores (name, score) values ('Anna', 300), ('Ben', 500), ('Text', "
           "'abc'), ('Real', 1.5), (NULL, 7), (x'00', 9), ('Huge', 4611686018427387904);";
    PlayerWrites(sql);
    ASSERT_NO_FATAL_FAILURE(Repair());
    EXPECT_NE(Repairs().find("10 rows of practice dropped: out of the bounds"), std::string::npos)
        << Repairs();
    EXPECT_NE(Repairs().find("4 rows of scores dropped: no integer score or no text name"),
              std::string::npos)
        << Repairs();
    EXPECT_NE(Repairs().find("2 rows of practice kept"), std::string::npos) << Repairs();
    EXPECT_TRUE(KeptAside(m_score).empty()) << "a readable database was kept aside";
    EXPECT_EQ(Query(m_database, "select * from practice order by name;"),
              (std::vector<std::string>{"Mia|0|3|4|-1|2|2|0|3000|2000|0|0|0|0|0|5",
                                        "Tom|0|2|2|-1|2|2|0|3000|2000|0|0|0|0|0|6"}));
    // A score beyond any game's is still an integer score: the game lists it.
    ASSERT_TRUE(CDBConnection::Get()->Open(m_database.string()));
    EXPECT_EQ(Names(CDBConnection::Get()->GetHighscores()),
              (std::vector<std::string>{"Huge", "Ben", "Anna"}));
    CDBConnection::Del();

    // Once repaired the database is sound: a second run keeps it and its log as they are.
    ASSERT_NO_FATAL_FAILURE(Repair());
    EXPECT_EQ(Repairs(), "");
}

// A database in another text encoding (which ATTACH cannot join with the fresh one), with
// the game's tables beside an object that is not the game's or in another journal mode, or
// with an earlier version's practice table.
struct EncodingCase
{
    const char* what;
    const char* encoding;
    const char* practice;    // the practice table's definition
    const char* practiceRow; // one row of it
    const char* more;        // what else the player did
    const char* expected;    // the practice row kept
    bool keptAside;
};

TEST_F(ScoreRepairTest, ADatabaseInAnotherEncodingIsKeptAsideAndItsRowsCopied)
{
    const EncodingCase cases[] = {
        {"UTF-16le with a view", "UTF-16le", ScoreTable::kCreatePractice,
         "('Mia', 2, 3, 4, -1, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, 7)",
         "PRAGMA journal_mode=WAL; create view v as select 1;",
         "Mia|2|3|4|-1|2|2|0|3000|2000|0|0|0|0|0|7", true},
        {"UTF-16be in rollback mode", "UTF-16be", ScoreTable::kCreatePractice,
         "('Mia', 2, 3, 4, -1, 2, 2, 0, 3000, 2000, 0, 0, 0, 0, 0, 7)", "",
         "Mia|2|3|4|-1|2|2|0|3000|2000|0|0|0|0|0|7", true},
        {"UTF-16le with the earlier practice table", "UTF-16le", ScoreTable::kEarlierPractice,
         "('Mia', 2, 3, 4, 2, 2, 0, 3000, 2000, 7)", "PRAGMA journal_mode=WAL;", nullptr, true},
        {"UTF-8 with the earlier practice table", "UTF-8", ScoreTable::kEarlierPractice,
         "('Mia', 2, 3, 4, 2, 2, 0, 3000, 2000, 7)", "PRAGMA journal_mode=WAL;", nullptr, false},
    };
    for (const EncodingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const fs::path& aside : KeptAside(m_score))
        {
            fs::remove(aside);
        }
        PlayerWrites(
            std::string("PRAGMA encoding='") + c.encoding + "';" + ScoreTable::kCreateTable + ";" +
            c.practice + "; insert into practice values " + c.practiceRow +
            "; insert into scores (name, score) values ('Anna', 300), ('Ben', 500);" + c.more);
        ASSERT_EQ(Query(m_database, "PRAGMA encoding;"), std::vector<std::string>{c.encoding});
        ASSERT_NO_FATAL_FAILURE(Repair());
        EXPECT_EQ(Query(m_database, "select name, score from scores order by score desc;"),
                  (std::vector<std::string>{"Ben|500", "Anna|300"}));
        EXPECT_NE(Repairs().find("2 rows of scores kept"), std::string::npos) << Repairs();
        EXPECT_NE(Repairs().find("1 row of practice kept"), std::string::npos) << Repairs();
        if (c.expected != nullptr)
        {
            EXPECT_EQ(Query(m_database, "select * from practice;"),
                      std::vector<std::string>{c.expected});
        }
        else
        {
            // Moved as the game moves an earlier table's rows: no account, the state its
            // counts speak for, the stamp kept.
            PracticeFact fact;
            fact.m_kind = PK_TIMES;
            fact.m_left = 3;
            fact.m_right = 4;
            fact.m_shown = 2;
            fact.m_answered = 2;
            fact.m_totalMs = 3000;
            fact.m_slowestMs = 2000;
            const LearningState state = Learning::FromCounts(fact);
            EXPECT_EQ(Query(m_database, "select * from practice;"),
                      std::vector<std::string>{
                          "Mia|2|3|4|-1|2|2|0|3000|2000|" + std::to_string(state.m_box) + "|" +
                          std::to_string(state.m_needs) + "|" + std::to_string(state.m_due) + "|" +
                          std::to_string(state.m_learnt) + "|0|7"});
            EXPECT_NE(Repairs().find("practice table of an earlier version"), std::string::npos)
                << Repairs();
        }
        // The database, and the log the player's connection left beside it.
        std::vector<fs::path> aside = KeptAside(m_score);
        aside.erase(
            std::remove_if(aside.begin(), aside.end(),
                           [](const fs::path& path)
                           { return path.string().rfind("-wal") == path.string().size() - 4; }),
            aside.end());
        EXPECT_EQ(aside.size(), c.keptAside ? 1u : 0u) << Repairs();
        if (c.keptAside && !aside.empty())
        {
            EXPECT_NE(Repairs().find(std::string("is in ") + c.encoding + ", not in UTF-8"),
                      std::string::npos)
                << Repairs();
            EXPECT_NE(Repairs().find("kept as"), std::string::npos) << Repairs();
            // Bytes 56 to 59 of the header: 2 for UTF-16le, 3 for UTF-16be.
            const std::string header = Read(aside[0]).substr(56, 4);
            EXPECT_EQ(header, std::string("\0\0\0", 3) + (c.encoding[6] == 'l' ? '\2' : '\3'));
        }
    }
}

TEST_F(ScoreRepairTest, MoreRowsThanTheGameKeepsArePrunedToTheNewest)
{
    // 50 practice rows more than the game keeps, with the stamps 1 to 20050, and 10 scores
    // more than the repair keeps, 0 to 1009.
    const int practice = ScoreTable::kPracticeRowLimit + 50;
    PlayerWrites(std::string(ScoreTable::kCreateTable) + ScoreTable::kCreatePractice +
                 "PRAGMA journal_mode=WAL; with recursive i(n) as (select 1 union all select n + "
                 "1 from i where n < " +
                 std::to_string(practice) +
                 ") insert into practice select 'p' || (n / 81), 0, 1 + (n % 81) / 9, 1 + n % 9, "
                 "-1, 1, 1, 0, 1000, 1000, 0, 0, 0, 0, 0, n from i; with recursive i(n) as "
                 "(select 0 union all select n + 1 from i where n < 1009) insert into scores "
                 "(name, score) select 'p' || n, n from i;");
    ASSERT_NO_FATAL_FAILURE(Repair());
    EXPECT_EQ(Query(m_database, "select count(*), min(stamp), max(stamp) from practice;"),
              std::vector<std::string>{"20000|51|20050"});
    EXPECT_EQ(Query(m_database, "select count(*), min(score), max(score) from scores;"),
              std::vector<std::string>{"1000|10|1009"});
    EXPECT_NE(Repairs().find("50 rows of practice dropped: beyond the 20000 stored last"),
              std::string::npos)
        << Repairs();
    EXPECT_NE(Repairs().find("10 rows of scores dropped: beyond the best 1000 scores"),
              std::string::npos)
        << Repairs();
    EXPECT_TRUE(KeptAside(m_score).empty());
}

// A log or database larger than the helper reads (a sparse file of 300 MB): kept aside, with
// the rows that can be read, and a setup that goes on.
TEST_F(ScoreRepairTest, AFileOverTheSizeLimitIsKeptAside)
{
    constexpr std::uintmax_t kHuge = 300ULL * 1024 * 1024;
    for (const char* grown : {"scores.db-wal", "scores.db"})
    {
        SCOPED_TRACE(grown);
        for (const fs::path& aside : KeptAside(m_score))
        {
            fs::remove(aside);
        }
        PlayerWrites(std::string(ScoreTable::kCreateTable) + ScoreTable::kCreatePractice +
                     "PRAGMA journal_mode=WAL; insert into scores (name, score) values ('Anna', "
                     "300);");
        fs::resize_file(m_score / "scores.db-wal", 0); // the rows are in the database
        fs::resize_file(m_score / grown, kHuge);
        // The rows from the database alone, where it is within the limit.
        const bool database = std::string(grown) == "scores.db";
        ASSERT_NO_FATAL_FAILURE(Repair(database ? std::vector<std::string>{}
                                                : std::vector<std::string>{"practice", "scores"}));
        EXPECT_NE(Repairs().find(std::string(grown) + " is larger than any score database"),
                  std::string::npos)
            << Repairs();
        if (!database)
        {
            EXPECT_EQ(Query(m_database, "select name, score from scores;"),
                      std::vector<std::string>{"Anna|300"});
        }
        // The database, and its log beside it where the log is what is too large.
        const std::vector<fs::path> aside = KeptAside(m_score);
        ASSERT_EQ(aside.size(), database ? 1u : 2u) << Repairs();
        EXPECT_EQ(fs::file_size(aside.back()), kHuge);
        EXPECT_EQ(fs::file_size(m_score / "scores.db-wal"), 0u);
    }
}

TEST_F(ScoreRepairTest, WhatElseLiesInTheScoreFolderIsRemovedAndCopiesKeptAside)
{
    // An interrupted run's work folder, and what an earlier version let players make.
    fs::create_directories(m_score / "repair");
    std::ofstream(m_score / "repair" / "old.db", std::ios::binary) << "rows";
    fs::create_directories(m_score / "mine" / "deeper");
    std::ofstream(m_score / "mine" / "deeper" / "x", std::ios::binary) << "x";
    std::ofstream(m_score / "junk.txt", std::ios::binary) << "junk";
    std::ofstream(m_score / "scores.db.broken-20260101-120000", std::ios::binary) << "rows";
    std::string error;
    ASSERT_TRUE(Secure(error)) << error;
    for (const char* gone : {"repair", "mine", "junk.txt"})
    {
        EXPECT_FALSE(fs::exists(m_score / gone)) << gone;
    }
    EXPECT_NE(Repairs().find("repair: an interrupted repair's folder removed"), std::string::npos)
        << Repairs();
    EXPECT_NE(Repairs().find("junk.txt: not the game's, removed"), std::string::npos) << Repairs();
    EXPECT_EQ(Read(m_score / "scores.db.broken-20260101-120000"), "rows");
}

TEST_F(ScoreRepairTest, RemovingTheScoresLeavesNoCopy)
{
    // A copy kept aside, a work folder an interrupted run left with copies in it.
    std::ofstream(m_score / "scores.db.broken-20260101-120000", std::ios::binary) << "rows";
    fs::create_directories(m_score / "repair" / "deeper");
    std::ofstream(m_score / "repair" / "old.db", std::ios::binary) << "rows";
    std::ofstream(m_score / "repair" / "deeper" / "fresh.db", std::ios::binary) << "rows";
    ASSERT_TRUE(
        SetFileAttributesW((m_score / "repair" / "old.db").c_str(), FILE_ATTRIBUTE_READONLY));
    std::vector<std::string> report;
    EXPECT_TRUE(ScoreFolder::RemoveScores(m_appData.wstring() + L"\\", report))
        << testing::PrintToString(report);
    EXPECT_FALSE(fs::exists(m_appData / "Quorbel"));
    EXPECT_TRUE(ScoreFolder::RemoveScores(m_appData.wstring(), report));
}

// An earlier install folder outside Program Files, as an earlier version made it, and what a
// player may have added.
struct OldInstallCase
{
    const char* what;
    std::vector<const char*> files; // under the folder
    std::vector<const char*> stays; // of them, after the removal
    bool gone;                      // the folder itself
    const char* said;               // in the report
};

TEST(ScoreFolderOldInstallTest, OnlyTheGamesFilesOfAnEarlierInstallationGo)
{
    const std::vector<const char*> game = {"quorbel.exe",        "uninstall.exe",
                                           "ImgData/baum.bmp",   "Sound/sound.wav",
                                           "fonts/FreeSans.ttf", "licenses/GPL-3.txt"};
    std::vector<const char*> withNotes = game;
    withNotes.push_back("notes.txt");
    const OldInstallCase cases[] = {
        {"the game's files", game, {}, true, "removed"},
        {"and a player's file", withNotes, {"notes.txt"}, false, "holds other files"},
        {"no program and no uninstaller",
         {"ImgData/baum.bmp", "Sound/sound.wav"},
         {"ImgData/baum.bmp", "Sound/sound.wav"},
         false,
         "neither quorbel.exe nor uninstall.exe"},
    };
    const fs::path base =
        fs::temp_directory_path() / ("quorbel-old-" + std::to_string(GetCurrentProcessId()));
    for (const OldInstallCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(base, ignored);
        const fs::path folder = base / "Games" / "Quorbel";
        for (const char* file : c.files)
        {
            fs::create_directories((folder / file).parent_path());
            std::ofstream(folder / file) << file;
        }
        std::vector<std::string> report;
        EXPECT_EQ(ScoreFolder::RemoveOldInstall(folder.wstring(), report), c.gone);
        const std::string said = testing::PrintToString(report);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(fs::exists(folder), !c.gone);
        for (const char* file : c.files)
        {
            const bool stays = std::find_if(c.stays.begin(), c.stays.end(),
                                            [file](const char* kept)
                                            { return std::string(kept) == file; }) != c.stays.end();
            EXPECT_EQ(fs::exists(folder / file), stays) << file;
        }
        // A path that does not say plainly which folder it is: nothing happens.
        std::ofstream(base / "Games" / "quorbel.exe") << "elsewhere";
        report.clear();
        EXPECT_FALSE(ScoreFolder::RemoveOldInstall((folder / ".." / ".").wstring(), report));
        EXPECT_TRUE(fs::exists(base / "Games" / "quorbel.exe"));
        fs::remove_all(base, ignored);
    }
}

TEST(ScoreFolderStreamTest, OnlyNamedStreamsAreRemoved)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"::$DATA", L""},                                // the file's own content
        {L":x:$DATA", L":x"},                             // a player's stream
        {L":Zone.Identifier:$DATA", L":Zone.Identifier"}, // Windows' own, still not the game's
        {L":$DATA:$DATA", L":$DATA"},
        {L":y:$OTHER", L":y:$OTHER"}, // another type: named whole
        {L"", L""},
    };
    for (const auto& [name, stream] : cases)
    {
        EXPECT_EQ(ScoreFolder::ExtraStream(name), stream) << std::string(name, name + wcslen(name));
    }
}
} // namespace
