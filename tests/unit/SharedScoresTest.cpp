// Tests of the installed game's way into the shared score database, on a real SQLite file
// in a temporary score folder made by the installer's own share-scores.sh (root:games,
// setgid 2775; database, log and index root:games 0664). Each game is a child process
// that, like the set-group-ID executable run by a player, has the unprivileged user
// "nobody" as its real IDs and the games group as its effective and saved group. Needs
// root to set that up; skipped otherwise.
#include "scores/SharedScores.h"
#include "app/Privileges.h"
#include "scores/CDBConnection.h"

#include "SqlColumn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr uid_t kNobody = 65534;
constexpr gid_t kNobodyGroup = 65534;

gid_t GamesGroup()
{
    const group* games = getgrnam("games");
    return games != nullptr ? games->gr_gid : 60;
}

// What a child game found wrong, as its exit code.
enum EChildResult : int
{
    kChildOk = 0,
    kNotBorrowed = 10,
    kDropRefused,
    kStillBorrowed,
    kNoConnection,
    kFolderWritableByName,
    kGroupRegained,
    kNotStored,
    kNoSpill,
    kSetupFailed,
    kOpenedWithoutBorrowedGroup,
    kOverrideLost,
};

std::string Describe(int status)
{
    static const std::map<int, std::string> kTexts{
        {kNotBorrowed, "the child did not see its borrowed group"},
        {kDropRefused, "OpenThenDropPrivileges failed"},
        {kStillBorrowed, "a group or user ID is still the borrowed one after the drop"},
        {kNoConnection, "the database was not opened before the drop"},
        {kFolderWritableByName, "a score file or the folder is still writable by name"},
        {kGroupRegained, "the games group could be taken back"},
        {kNotStored, "the score was not stored after the drop"},
        {kNoSpill, "the large transaction never reached the log"},
        {kSetupFailed, "the child could not become a player with a borrowed group"},
        {kOpenedWithoutBorrowedGroup, "the database was opened early without a borrowed group"},
        {kOverrideLost, "SDL_DYNAMIC_API was not given back after the drop"},
    };
    if (WIFSIGNALED(status))
    {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    const auto text = kTexts.find(WEXITSTATUS(status));
    return text != kTexts.end() ? text->second : "exit " + std::to_string(WEXITSTATUS(status));
}

// Makes this child process what the set-group-ID executable is when a player starts it.
bool BecomePlayerWithBorrowedGroup(gid_t games)
{
    return setgroups(0, nullptr) == 0 && setresgid(kNobodyGroup, games, games) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

// Starts `game` in a child process that has become a player with the borrowed group.
pid_t StartGame(gid_t games, const std::function<int()>& game)
{
    const pid_t child = fork();
    if (child == 0)
    {
        _exit(BecomePlayerWithBorrowedGroup(games) ? game() : kSetupFailed);
    }
    return child;
}

int WaitFor(pid_t child)
{
    int status = -1;
    return waitpid(child, &status, 0) == child ? status : -1;
}

// The checks every game makes after the privileged open and the drop.
int OpenDropAndCheck(const std::string& appData, const std::string& scoreDir, gid_t games)
{
    if (!Privileges::Elevated())
    {
        return kNotBorrowed;
    }
    // Kept from SDL while the group is held, then given back.
    const char* kOverride = "/nonexistent/libSDL2-override.so";
    setenv("SDL_DYNAMIC_API", kOverride, 1);
    if (!SharedScores::OpenThenDropPrivileges(appData.c_str()))
    {
        return kDropRefused;
    }
    const char* override = std::getenv("SDL_DYNAMIC_API");
    if (override == nullptr || std::string(override) != kOverride)
    {
        return kOverrideLost;
    }
    gid_t groups[3] = {};
    uid_t users[3] = {};
    if (getresgid(&groups[0], &groups[1], &groups[2]) != 0 ||
        getresuid(&users[0], &users[1], &users[2]) != 0 || Privileges::Elevated())
    {
        return kStillBorrowed;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (groups[i] != kNobodyGroup || users[i] != kNobody)
        {
            return kStillBorrowed;
        }
    }
    if (!SharedScores::OpenedEarly() || CDBConnection::Get()->m_db == nullptr)
    {
        return kNoConnection;
    }
    // From here on the files can only be written through the connection opened before.
    for (const char* file : {"/scores.db", "/scores.db-wal", "/scores.db-shm", "/new-file"})
    {
        const int fd = open((scoreDir + file).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0664);
        if (fd >= 0)
        {
            close(fd);
            return kFolderWritableByName;
        }
    }
    if (setresgid(games, games, games) == 0 || setegid(games) == 0)
    {
        return kGroupRegained;
    }
    return kChildOk;
}

class SharedScoresTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
        {
            GTEST_SKIP() << "needs root to give a child process a borrowed group";
        }
        const char* script = QUORBEL_SHARE_SCORES_SH;
        std::string pattern = (std::filesystem::temp_directory_path() / "quorbel-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_appData = pattern;
        ASSERT_EQ(chmod(m_appData.c_str(), 0755), 0); // "nobody" must reach the folder
        m_scoreDir = m_appData + "/Quorbel/score";
        m_dbPath = m_scoreDir + "/scores.db";
        m_games = GamesGroup();
        m_shareScores = std::string(". '") + script + "' && quorbel_share_scores '" + m_scoreDir +
                        "' " + std::to_string(m_games);
        ShareScores();
        ExpectInstallersFiles();
    }

    // One game that stores a row, played to its end.
    void PlayStoring(const char* name, int score)
    {
        const int status = WaitFor(StartGame(m_games, PlayerStoring(name, score)));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kChildOk) << Describe(status);
    }

    // The stored names, best first.
    std::vector<std::string> StoredNames()
    {
        return Query("select name from scores order by score desc;");
    }

    // The installer's own scheme, with the group given by number.
    void ShareScores() { ASSERT_EQ(std::system(m_shareScores.c_str()), 0) << m_shareScores; }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_appData, ignored);
    }

    // The folder holds the database, its log and its index, all still the installer's:
    // no game created or replaced any of them.
    void ExpectInstallersFiles()
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_scoreDir))
        {
            names.insert(entry.path().filename().string());
            struct stat info;
            ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, 0u) << entry.path();
            EXPECT_EQ(info.st_gid, m_games) << entry.path();
            EXPECT_EQ(info.st_mode & 07777, 0664u) << entry.path();
        }
        EXPECT_EQ(names, (std::set<std::string>{"scores.db", "scores.db-shm", "scores.db-wal"}));
        struct stat folder;
        ASSERT_EQ(stat(m_scoreDir.c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 07777, 02775u);
        EXPECT_EQ(folder.st_gid, m_games);
    }

    // One game that stores one row after the drop.
    std::function<int()> PlayerStoring(const std::string& name, int score)
    {
        return [this, name, score]() -> int
        {
            const int checked = OpenDropAndCheck(m_appData, m_scoreDir, m_games);
            if (checked != kChildOk)
            {
                return checked;
            }
            const bool stored = CDBConnection::Get()->InsertScore(name, score);
            CDBConnection::Del();
            return stored ? kChildOk : kNotStored;
        };
    }

    // The first column of every row, read with a connection of root's own.
    std::vector<std::string> Query(const std::string& sql)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        std::vector<std::string> values = SqlColumn(db, sql);
        sqlite3_close(db);
        return values;
    }

    std::string m_shareScores;
    std::string m_appData;
    std::string m_scoreDir;
    std::string m_dbPath;
    gid_t m_games = 0;
};

TEST_F(SharedScoresTest, GamesGiveUpTheGroupAndStillStoreEveryRow)
{
    // Two players one after the other: the first turns the installer's empty file into a
    // database with its log, the second finds it so.
    for (const auto& [name, score] : {std::pair{"Anna", 500}, std::pair{"Bert", 400}})
    {
        SCOPED_TRACE(name);
        PlayStoring(name, score);
    }
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Anna", "Bert"}));
    EXPECT_EQ(Query("pragma journal_mode;"), std::vector<std::string>{"wal"});
    ExpectInstallersFiles();
}

TEST_F(SharedScoresTest, InstallingAgainKeepsAnEarlierDatabaseAndTakesItsLogBack)
{
    // A database of an earlier version, in rollback-journal mode, without log and index;
    // then a log and index that a player's game created (say after an administrator's
    // writing sqlite3 had deleted them) and that belong to that player.
    for (const char* file : {"/scores.db", "/scores.db-wal", "/scores.db-shm"})
    {
        ASSERT_EQ(unlink((m_scoreDir + file).c_str()), 0) << file;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "create table scores (id INTEGER PRIMARY KEY, name TEXT, "
                           "score INTEGER DEFAULT 0); insert into scores (name, score) "
                           "values ('Olga', 700);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    for (const char* file : {"/scores.db-wal", "/scores.db-shm"})
    {
        const std::string path = m_scoreDir + file;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_EQ(chown(path.c_str(), kNobody, m_games), 0);
    }

    ShareScores();
    ExpectInstallersFiles();

    PlayStoring("Anna", 500);
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Olga", "Anna"}));
    EXPECT_EQ(Query("pragma journal_mode;"), std::vector<std::string>{"wal"});
    ExpectInstallersFiles();
}

TEST_F(SharedScoresTest, GameKilledInTheMiddleOfItsWriteLeavesOthersWriting)
{
    // A game that keeps running while another one dies, to show that the survivor (which
    // gave its group up long ago) can deal with the dead writer's leftovers.
    int toSurvivor[2];
    int fromSurvivor[2];
    ASSERT_EQ(pipe(toSurvivor), 0);
    ASSERT_EQ(pipe(fromSurvivor), 0);
    const pid_t survivor =
        StartGame(m_games,
                  [&]() -> int
                  {
                      const int checked = OpenDropAndCheck(m_appData, m_scoreDir, m_games);
                      char signal = checked == kChildOk ? 'r' : 'x';
                      if (write(fromSurvivor[1], &signal, 1) != 1 || checked != kChildOk ||
                          read(toSurvivor[0], &signal, 1) != 1)
                      {
                          return checked != kChildOk ? checked : kSetupFailed;
                      }
                      const bool stored = CDBConnection::Get()->InsertScore("Anna", 100);
                      CDBConnection::Del();
                      return stored ? kChildOk : kNotStored;
                  });
    char ready = 0;
    ASSERT_EQ(read(fromSurvivor[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'r');

    // The victim stores a row, then writes a transaction too big for its page cache (so
    // that its pages go into the log before the commit) and is killed in the middle of it.
    const std::string walPath = m_dbPath + "-wal";
    const pid_t victim = StartGame(
        m_games,
        [&]() -> int
        {
            const int checked = OpenDropAndCheck(m_appData, m_scoreDir, m_games);
            if (checked != kChildOk)
            {
                return checked;
            }
            if (!CDBConnection::Get()->InsertScore("Bert", 200))
            {
                return kNotStored;
            }
            sqlite3* db = CDBConnection::Get()->m_db;
            struct stat before;
            struct stat after;
            if (stat(walPath.c_str(), &before) != 0 ||
                sqlite3_exec(db,
                             "pragma cache_size = 2; begin; "
                             "with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < 5000) insert into scores (name, score) "
                             "select hex(randomblob(100)), 100000 + i from n;",
                             nullptr, nullptr, nullptr) != SQLITE_OK ||
                stat(walPath.c_str(), &after) != 0 || after.st_size <= before.st_size)
            {
                return kNoSpill;
            }
            kill(getpid(), SIGKILL);
            return kChildOk;
        });
    const int victimStatus = WaitFor(victim);
    EXPECT_TRUE(WIFSIGNALED(victimStatus) && WTERMSIG(victimStatus) == SIGKILL)
        << Describe(victimStatus);

    const char go = 'g';
    ASSERT_EQ(write(toSurvivor[1], &go, 1), 1);
    const int survivorStatus = WaitFor(survivor);
    EXPECT_TRUE(WIFEXITED(survivorStatus) && WEXITSTATUS(survivorStatus) == kChildOk)
        << Describe(survivorStatus);
    for (int fd : {toSurvivor[0], toSurvivor[1], fromSurvivor[0], fromSurvivor[1]})
    {
        close(fd);
    }

    // A game started after the crash opens, recovers and writes as well.
    PlayStoring("Cara", 300);

    // The killed transaction left nothing behind; every committed row is there.
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Cara", "Bert", "Anna"}));
    EXPECT_EQ(Query("pragma integrity_check;"), std::vector<std::string>{"ok"});
    ExpectInstallersFiles();
}

TEST_F(SharedScoresTest, WithoutBorrowedGroupNothingIsOpenedEarly)
{
    // A run from the build folder: the player's own IDs, no borrowed group.
    const pid_t child = fork();
    if (child == 0)
    {
        if (setgroups(0, nullptr) != 0 ||
            setresgid(kNobodyGroup, kNobodyGroup, kNobodyGroup) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
        {
            _exit(kSetupFailed);
        }
        if (Privileges::Elevated())
        {
            _exit(kStillBorrowed);
        }
        const bool dropped = SharedScores::OpenThenDropPrivileges(m_appData.c_str());
        _exit(!dropped                      ? kDropRefused
              : SharedScores::OpenedEarly() ? kOpenedWithoutBorrowedGroup
                                            : kChildOk);
    }
    const int status = WaitFor(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kChildOk) << Describe(status);
}
} // namespace
