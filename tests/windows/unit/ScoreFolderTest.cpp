// Tests of the shared score folder's rules (packaging/windows/ScoreFolder.cpp, the code of
// share-scores.exe). Wine keeps no access lists on disk, so the lists are checked as built in
// memory: every entry's SID, rights and inheritance flags, and the protection. The checks of
// what the helper finds on disk are tried on facts in memory (a junction, foreign owners),
// and the securing itself on real folders under Wine: what it makes, the rows it keeps on a
// second run, and the things planted at its names that it refuses.
#include "ScoreFolder.h"
#include "scores/CDBConnection.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <sqlite3.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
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
        return ScoreFolder::Secure(m_appData.wstring() + L"\\", m_emptyDatabase, error);
    }

    fs::path m_appData;
    fs::path m_score;
    std::string m_emptyDatabase;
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

    // An empty database file (made by hand, or left by a game that could not write) is
    // filled; the log and index are not touched.
    const std::string log = Read(m_score / "scores.db-wal");
    fs::resize_file(m_score / "scores.db", 0);
    ASSERT_TRUE(Secure(error)) << error;
    EXPECT_EQ(Read(m_score / "scores.db"), m_emptyDatabase);
    EXPECT_EQ(Read(m_score / "scores.db-wal"), log);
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

    // A database with a second name elsewhere (a hard link made under looser rules): the
    // helper neither fills nor re-permissions the file behind it.
    fs::remove_all(m_appData / "Quorbel");
    std::string error;
    ASSERT_TRUE(Secure(error)) << error;
    const fs::path outside = m_appData / "outside.txt";
    std::ofstream(outside) << "";
    fs::remove(m_score / "scores.db");
    ASSERT_TRUE(CreateHardLinkW((m_score / "scores.db").c_str(), outside.c_str(), nullptr))
        << GetLastError();
    EXPECT_FALSE(Secure(error));
    EXPECT_NE(error.find("more than one name"), std::string::npos) << error;
    EXPECT_EQ(fs::file_size(outside), 0u);
}
} // namespace
