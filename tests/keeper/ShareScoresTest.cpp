// Tests of the installer's scheme of the score folder (packaging/share-scores.sh, run as the
// package's postinst runs it) on a temporary application-data folder: the folder for the
// games group alone, an earlier version's folder whose files players made taken back with
// every row kept, names planted to make root change other files taken away without
// following them, and an application-data folder that others can write refused. Needs root;
// skipped otherwise.
#include "DatabaseTestSupport.h"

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
