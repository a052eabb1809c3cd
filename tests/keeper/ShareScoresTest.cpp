// Tests of the installer's scheme of the score folder (packaging/share-scores.sh, run as the
// package's postinst runs it) on a temporary application-data folder: the folder for the
// games group alone, an earlier version's folder whose files players made taken back with
// every row kept, a descriptor held from before that no longer reaches the table, names
// planted to make root change other files taken away without following them, and an
// application-data folder that others can write refused. Needs root (as CI runs it);
// skipped otherwise.
#include "DatabaseTestSupport.h"
#include "scores/ScoreTable.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr uid_t kNobody = 65534;

// "owner:group mode" of a name, not following a link.
std::string Stat(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
    {
        return "missing";
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%u:%u %o", static_cast<unsigned>(info.st_uid),
                  static_cast<unsigned>(info.st_gid), static_cast<unsigned>(info.st_mode & 07777));
    return text;
}

class ShareScoresTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
        {
            GTEST_SKIP() << "needs root, as the installer does";
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "quorbel-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_appData = pattern;
        ASSERT_EQ(chmod(m_appData.c_str(), 0755), 0);
        m_scoreDir = m_appData + "/Quorbel/score";
        m_dbPath = m_scoreDir + "/scores.db";
        const group* games = getgrnam("games");
        m_games = games != nullptr ? games->gr_gid : 60;
        m_groupFile = "0:" + std::to_string(m_games) + " 660";
    }

    void TearDown() override
    {
        if (!m_appData.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_appData, ignored);
        }
    }

    // The installer's function on the test's folder; its exit status.
    int ShareScores()
    {
        const std::string command = std::string(". '") + QUORBEL_SHARE_SCORES_SH +
                                    "' && quorbel_share_scores '" + m_scoreDir + "' " +
                                    std::to_string(m_games) + " 2>/dev/null";
        return std::system(command.c_str());
    }

    // The names in the score folder.
    std::set<std::string> Names()
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_scoreDir))
        {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    void ExpectFolders()
    {
        EXPECT_EQ(Stat(m_appData + "/Quorbel"), "0:0 755");
        EXPECT_EQ(Stat(m_scoreDir), "0:" + std::to_string(m_games) + " 2770");
    }

    std::string m_appData;
    std::string m_scoreDir;
    std::string m_dbPath;
    gid_t m_games = 0;
    std::string m_groupFile; // what every score file must be: root:games 0660
};

TEST_F(ShareScoresTest, FolderIsTheGroupsAloneAndNoPlayerReachesIt)
{
    ASSERT_EQ(ShareScores(), 0);
    ExpectFolders();
    EXPECT_EQ(Names(), std::set<std::string>{"scores.db"});
    EXPECT_EQ(Stat(m_dbPath), m_groupFile);

    // A player outside the group can neither list the folder nor open a file in it.
    const pid_t child = fork();
    if (child == 0)
    {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        {
            _exit(2);
        }
        DIR* listing = opendir(m_scoreDir.c_str());
        const int fd = open(m_dbPath.c_str(), O_RDONLY);
        _exit(listing == nullptr && fd < 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    ASSERT_EQ(ShareScores(), 0); // a second run (dpkg-reconfigure) changes nothing
    ExpectFolders();
    EXPECT_EQ(Names(), std::set<std::string>{"scores.db"});
}

TEST_F(ShareScoresTest, EarlierFolderIsTakenBackWithEveryRow)
{
    // The earlier scheme: 2775, a database in write-ahead-log mode whose last row is still in
    // the log, the log and index made by a player's game (after an administrator's sqlite3
    // had deleted them) and an empty journal a killed player's game left behind.
    std::filesystem::create_directories(m_scoreDir);
    ASSERT_EQ(chown(m_scoreDir.c_str(), 0, m_games), 0);
    ASSERT_EQ(chmod(m_scoreDir.c_str(), 02775), 0);
    ASSERT_TRUE(MakeEarlierWriteAheadLogDatabase(m_dbPath));
    std::ofstream(m_dbPath + "-journal").flush();
    for (const auto& [file, mode] :
         {std::pair{"-wal", 0600}, std::pair{"-shm", 0600}, std::pair{"-journal", 0}})
    {
        ASSERT_EQ(chown((m_dbPath + file).c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chmod((m_dbPath + file).c_str(), mode), 0);
    }

    ASSERT_EQ(ShareScores(), 0);
    ExpectFolders();
    for (const std::string& file : Names())
    {
        EXPECT_EQ(Stat(m_scoreDir + "/" + file), m_groupFile) << file;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(SqlColumn(db, "select name || ':' || score from scores;"),
              std::vector<std::string>{"Olga:700"});
    sqlite3_close(db);
}

TEST_F(ShareScoresTest, DescriptorHeldFromBeforeReachesNothingAfterIt)
{
    std::filesystem::create_directories(m_scoreDir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           (std::string(ScoreTable::kCreateTable) +
                            "insert into scores (name, score) values ('Olga', 700);")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // A process that inherited a read-write descriptor from a game of the earlier scheme:
    // it holds SQLite's lock bytes, and later overwrites the file's start.
    int told[2];
    int answered[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(answered), 0);
    const pid_t holder = fork();
    if (holder == 0)
    {
        close(told[1]);
        close(answered[0]);
        const int fd = open(m_dbPath.c_str(), O_RDWR);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000; // SQLite's pending, reserved and shared bytes
        lock.l_len = 512;
        char done = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? '1' : '0';
        char go = 0;
        if (write(answered[1], &done, 1) != 1 || read(told[0], &go, 1) != 1)
        {
            _exit(1);
        }
        const std::string garbage(4096, 'x');
        done = pwrite(fd, garbage.data(), garbage.size(), 0) == static_cast<ssize_t>(garbage.size())
                   ? '1'
                   : '0';
        _exit(write(answered[1], &done, 1) == 1 && read(told[0], &go, 1) >= 0 ? 0 : 1);
    }
    close(told[0]);
    close(answered[1]);
    char done = 0;
    ASSERT_EQ(read(answered[0], &done, 1), 1);
    ASSERT_EQ(done, '1');

    // Runs `sql` on a connection of its own, then reads the table: its rows, or SQLite's
    // error text.
    const auto table = [&](const char* sql)
    {
        sqlite3* reader = nullptr;
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        int step = sqlite3_open(m_dbPath.c_str(), &reader) == SQLITE_OK &&
                           sqlite3_exec(reader, sql, nullptr, nullptr, nullptr) == SQLITE_OK
                       ? sqlite3_prepare_v2(reader,
                                            "select name || ':' || score from scores order by "
                                            "score desc;",
                                            -1, &statement, nullptr)
                       : SQLITE_ERROR;
        while (step == SQLITE_OK || step == SQLITE_ROW)
        {
            step = sqlite3_step(statement);
            if (step == SQLITE_ROW)
            {
                rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            }
        }
        if (step != SQLITE_DONE)
        {
            rows = {sqlite3_errmsg(reader)};
        }
        sqlite3_finalize(statement);
        sqlite3_close(reader);
        return rows;
    };
    EXPECT_EQ(table("select 1;"), std::vector<std::string>{"database is locked"});

    ASSERT_EQ(ShareScores(), 0);
    EXPECT_EQ(table("insert into scores (name, score) values ('Paul', 600);"),
              (std::vector<std::string>{"Olga:700", "Paul:600"}));
    ASSERT_EQ(write(told[1], "w", 1), 1);
    ASSERT_EQ(read(answered[0], &done, 1), 1);
    EXPECT_EQ(done, '1'); // the write went to the file from before
    EXPECT_EQ(table("select 1;"), (std::vector<std::string>{"Olga:700", "Paul:600"}));
    EXPECT_EQ(Stat(m_dbPath), m_groupFile);
    close(told[1]);
    close(answered[0]);
    int status = -1;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(ShareScoresTest, PlantedNamesAreTakenAwayWithoutFollowingThem)
{
    // Files outside that root must not change, and the names planted to make it do so.
    const std::string outside = m_appData + "/outside";
    std::filesystem::create_directories(outside);
    const std::string linked = outside + "/linked";
    const std::string hardLinked = outside + "/hard-linked";
    for (const std::string& target : {linked, hardLinked})
    {
        std::ofstream(target) << "Nicht anfassen.\n";
        ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    }
    std::filesystem::create_directories(m_scoreDir + "/scores.db-shm");
    ASSERT_EQ(symlink(outside.c_str(), (m_scoreDir + "/scores.db-shm/inside").c_str()), 0);
    ASSERT_EQ(symlink(linked.c_str(), m_dbPath.c_str()), 0);
    ASSERT_EQ(symlink(linked.c_str(), (m_dbPath + "-journal").c_str()), 0);
    ASSERT_EQ(link(hardLinked.c_str(), (m_dbPath + "-wal").c_str()), 0);

    ASSERT_EQ(ShareScores(), 0);
    ExpectFolders();
    EXPECT_EQ(Names(), std::set<std::string>{"scores.db"});
    EXPECT_EQ(Stat(m_dbPath), m_groupFile);
    EXPECT_EQ(ReadFile(m_dbPath), "");
    for (const std::string& target : {linked, hardLinked})
    {
        EXPECT_EQ(Stat(target), "0:0 644") << target;
        EXPECT_EQ(ReadFile(target), "Nicht anfassen.\n") << target;
    }
    EXPECT_TRUE(std::filesystem::is_directory(outside));
}

TEST_F(ShareScoresTest, ApplicationDataFolderOthersCanWriteIsRefused)
{
    ASSERT_EQ(chmod(m_appData.c_str(), 0777), 0);
    EXPECT_NE(ShareScores(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_scoreDir));
}
} // namespace
