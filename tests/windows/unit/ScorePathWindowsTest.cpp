// Tests of the score database's path on Windows: the shell's machine-wide folder joined
// with PathAppendW, the MAX_PATH limit, the UTF-16 to UTF-8 conversion of folder names
// outside ASCII, a failing folder lookup, and SQLite opening the converted path.
#include "scores/ScorePathWindows.h"
#include "scores/CDBConnection.h"
#include "scores/ScorePath.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <sqlite3.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <string>

namespace
{
// The folder the fake lookups below hand out, and how they answer.
std::wstring g_lookupFolder;
HRESULT g_lookupResult = S_OK;
int g_lookupCsidl = -1;
DWORD g_lookupFlags = 99;

HRESULT WINAPI FakeLookup(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR buffer)
{
    g_lookupCsidl = csidl;
    g_lookupFlags = flags;
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(token, nullptr);
    if (SUCCEEDED(g_lookupResult))
    {
        // The shell writes at most MAX_PATH units, the NUL included.
        const std::size_t units = std::min<std::size_t>(g_lookupFolder.size(), MAX_PATH - 1);
        std::wmemcpy(buffer, g_lookupFolder.data(), units);
        buffer[units] = L'\0';
    }
    return g_lookupResult;
}

class ScorePathWindowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_lookupFolder = L"C:\\ProgramData";
        g_lookupResult = S_OK;
        g_lookupCsidl = -1;
        g_lookupFlags = 99;
    }
};

TEST_F(ScorePathWindowsTest, TheShellsCommonAppDataFolderIsJoinedWithOneBackslash)
{
    // The real shell under this test, compared with what the system names the folder
    // independently of the shell: the ProgramData environment variable (such as C:\ProgramData,
    // on Wine and on Windows).
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
    std::string folderUtf8;
    ASSERT_TRUE(ScorePath::Utf8FromWide(folder, folderUtf8));
    EXPECT_EQ(std::string(ScorePath::CommonAppDataFolder()), folderUtf8);

    std::string path = "unchanged";
    ASSERT_TRUE(ScorePath::DatabasePath(path));
    EXPECT_EQ(path, folderUtf8 + "\\Quorbel\\score\\scores.db");

    // The lookup is asked as the design of the score folder says.
    ASSERT_TRUE(ScorePath::DatabasePathFrom(&FakeLookup, path));
    EXPECT_EQ(g_lookupCsidl, CSIDL_COMMON_APPDATA);
    EXPECT_EQ(g_lookupFlags, static_cast<DWORD>(SHGFP_TYPE_CURRENT));
    EXPECT_EQ(path, "C:\\ProgramData\\Quorbel\\score\\scores.db");

    g_lookupFolder = L"D:\\Daten\\"; // a folder ending in a backslash gets no second one
    ASSERT_TRUE(ScorePath::DatabasePathFrom(&FakeLookup, path));
    EXPECT_EQ(path, "D:\\Daten\\Quorbel\\score\\scores.db");
}

TEST_F(ScorePathWindowsTest, FailedLookupLeavesThePathAlone)
{
    for (const HRESULT result : {E_FAIL, E_INVALIDARG, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)})
    {
        g_lookupResult = result;
        std::string path = "unchanged";
        EXPECT_FALSE(ScorePath::DatabasePathFrom(&FakeLookup, path)) << std::hex << result;
        EXPECT_EQ(path, "unchanged");
    }
    // S_FALSE is a success (the folder does not exist yet but has a name): the path is made.
    g_lookupResult = S_FALSE;
    std::string path;
    EXPECT_TRUE(ScorePath::DatabasePathFrom(&FakeLookup, path));
    EXPECT_EQ(path, "C:\\ProgramData\\Quorbel\\score\\scores.db");
}

TEST_F(ScorePathWindowsTest, JoinBeyondMaxPathIsRefusedWithoutOverrun)
{
    const std::size_t relative = std::wcslen(ScorePath::kRelativeDatabasePath);
    // The joined path and its NUL fill MAX_PATH exactly: the folder, a backslash, the rest.
    const std::size_t longestFolder = MAX_PATH - 1 - 1 - relative;
    const std::wstring fits = L"C:\\" + std::wstring(longestFolder - 3, L'a');

    wchar_t buffer[MAX_PATH + 8];
    std::wmemset(buffer, L'#', MAX_PATH + 8); // the guard after the MAX_PATH units
    std::wmemcpy(buffer, fits.c_str(), fits.size() + 1);
    auto& pathBuffer = reinterpret_cast<wchar_t(&)[MAX_PATH]>(buffer);
    ASSERT_TRUE(ScorePath::AppendDatabasePath(pathBuffer));
    EXPECT_EQ(std::wcslen(buffer), static_cast<std::size_t>(MAX_PATH - 1));
    EXPECT_EQ(std::wstring(buffer), fits + L"\\" + ScorePath::kRelativeDatabasePath);

    const std::wstring tooLong = fits + L"b";
    std::wmemcpy(buffer, tooLong.c_str(), tooLong.size() + 1);
    EXPECT_FALSE(ScorePath::AppendDatabasePath(pathBuffer));
    EXPECT_EQ(std::wstring(buffer), tooLong); // unchanged
    for (int i = MAX_PATH; i < MAX_PATH + 8; ++i)
    {
        EXPECT_EQ(buffer[i], L'#') << i;
    }

    // The same limit through the lookup, including a folder that fills the whole buffer.
    for (const std::wstring& folder : {tooLong, std::wstring(MAX_PATH + 20, L'x')})
    {
        g_lookupFolder = folder;
        std::string path = "unchanged";
        EXPECT_FALSE(ScorePath::DatabasePathFrom(&FakeLookup, path)) << folder.size();
        EXPECT_EQ(path, "unchanged");
    }
    g_lookupFolder = fits;
    std::string path;
    EXPECT_TRUE(ScorePath::DatabasePathFrom(&FakeLookup, path));
    EXPECT_EQ(path.size(), static_cast<std::size_t>(MAX_PATH - 1)); // all ASCII: one byte each
}

// Folder names as the shell hands them over, and the UTF-8 SQLite must be given.
struct ConversionCase
{
    const wchar_t* folder;
    const char* utf8;
};

const ConversionCase kConversionCases[] = {
    {L"C:\\ProgramData", "C:\\ProgramData"},
    {L"C:\\Programmdaten\\Sch\u00fcler", "C:\\Programmdaten\\Sch\xc3\xbcler"}, // ü: 2 bytes
    {L"C:\\Donn\u00e9es \u00c4\u00d6\u00dc\u00df", "C:\\Donn\xc3\xa9"
                                                   "es \xc3\x84\xc3\x96\xc3\x9c\xc3\x9f"},
    {L"C:\\\u0414\u0430\u043d\u043d\u044b\u0435",
     "C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5"},
    {L"C:\\\u30c7\u30fc\u30bf", "C:\\\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf"}, // 3 bytes each
    {L"C:\\\u20ac", "C:\\\xe2\x82\xac"},                                     // the euro sign
    {L"C:\\\xd83c\xdf4e", "C:\\\xf0\x9f\x8d\x8e"}, // a surrogate pair becomes one 4-byte sequence
};

TEST_F(ScorePathWindowsTest, NonAsciiFoldersComeOutAsUtf8)
{
    for (const ConversionCase& c : kConversionCases)
    {
        g_lookupFolder = c.folder;
        std::string path;
        ASSERT_TRUE(ScorePath::DatabasePathFrom(&FakeLookup, path));
        EXPECT_EQ(path, std::string(c.utf8) + "\\Quorbel\\score\\scores.db");

        std::wstring back; // and the way back, as Join takes its folder
        ASSERT_TRUE(ScorePath::WideFromUtf8(c.utf8, back));
        EXPECT_TRUE(back == c.folder);
        ASSERT_TRUE(ScorePath::Join(c.utf8, path));
        EXPECT_EQ(path, std::string(c.utf8) + "\\Quorbel\\score\\scores.db");
    }
}

TEST_F(ScorePathWindowsTest, InvalidTextIsRefused)
{
    // A lone surrogate has no UTF-8 form: no path rather than a wrong one.
    for (const wchar_t* folder : {L"C:\\\xd83c", L"C:\\\xdf4e\\x"})
    {
        g_lookupFolder = folder;
        std::string path = "unchanged";
        EXPECT_FALSE(ScorePath::DatabasePathFrom(&FakeLookup, path));
        EXPECT_EQ(path, "unchanged");
    }
    std::string path = "unchanged";
    EXPECT_FALSE(ScorePath::Join("C:\\\xc3", path)); // cut-off UTF-8
    EXPECT_FALSE(ScorePath::Join("", path));
    EXPECT_EQ(path, "unchanged");
}

// SQLite opens the converted path as the same file the wide name names.
TEST(ScoreDatabaseWindowsTest, DatabaseInNonAsciiFolderIsCreatedThere)
{
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"quorbel-\u00c4pfel-\u30c7\u30fc\u30bf-" +
                                std::to_wstring(GetCurrentProcessId());
    const std::wstring scoreFolder = folder + L"\\Quorbel\\score";
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);
    ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::path(scoreFolder)));

    std::string folderUtf8, path;
    ASSERT_TRUE(ScorePath::Utf8FromWide(folder, folderUtf8));
    ASSERT_TRUE(ScorePath::Join(folderUtf8, path));

    CDBConnection::Del();
    ASSERT_TRUE(CDBConnection::Get()->Open(path));
    EXPECT_TRUE(CDBConnection::Get()->InsertScore("M\xc3\xbcller", 300));
    const auto rows = CDBConnection::Get()->GetHighscores();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, "Mueller");
    CDBConnection::Del();

    const std::wstring file = scoreFolder + L"\\scores.db";
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);
}
} // namespace
