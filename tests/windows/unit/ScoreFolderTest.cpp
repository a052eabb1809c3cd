// Tests of the shared score folder's rules (packaging/windows/ScoreFolder.cpp, the code of
// share-scores.exe). Wine keeps no access lists on disk, so the lists are checked as built in
// memory: every entry's SID, rights and inheritance flags, and the protection. The checks of
// what the helper finds on disk are tried on facts in memory (a junction, foreign owners),
// and the securing itself on real folders under Wine: what it makes, the rows it keeps on a
// second run, the things planted at its names that it refuses, and what another player can
// leave in the score files, which the game survives and the helper repairs.
#include "ScoreFolder.h"
#include "scores/CDBConnection.h"
#include "scores/ScoreSchema.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <sqlite3.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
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
