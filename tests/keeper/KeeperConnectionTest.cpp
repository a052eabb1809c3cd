// Tests of CDBConnection's keeper way (scores/CDBConnectionKeeper.cpp), the installed Linux
// game's way to the scores: a real keeper, built for a folder of this build, stands where
// the game starts it, in a score folder made as the installer makes it. Rows and every
// report read exactly as in the direct way (the same expectations as CDBConnectionTest); a
// held lock is SQLite's "database is locked" within the game's limit; a keeper that cannot
// be started or dies is a database failure of the operation, with a report that says so;
// the game holds no connection. Run by root, the keeper is installed set-group-ID games as
// in the package, and goes on as "nobody" (also without the bit, when root's own group is
// games); the folder lies under /tmp, where nobody can reach the database however closed
// the build folder is.
#include "learn/PracticeRules.h"
#include "scores/CDBConnection.h"
#include "scores/PracticeTable.h"
#include "scores/ScoreTable.h"

#include "DatabaseTestSupport.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Rows = std::vector<CDBConnection::Row>;

const CDBConnection::Row kErrorRow{"Keine Highscore Anzeige!", "Fehler"};
const std::string kFolder = QUORBEL_KEEPER_TEST_DIR;
const std::string kKeeper = QUORBEL_SCORE_KEEPER_PROGRAM;
const std::string kScoreFolder = kFolder + "/Quorbel/score";
const std::string kDatabase = kScoreFolder + "/scores.db";

gid_t GamesGroup()
{
    const group* games = getgrnam("games");
    return games != nullptr ? games->gr_gid : 60;
}

class KeeperConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The keeper's folder, made afresh: the tester's alone to change, and open for every
        // user to enter, since the keeper that root starts goes on as nobody (whatever the
        // umask; the build folder may be shut to nobody, so it is not in there).
        std::error_code ignored;
        std::filesystem::remove_all(kFolder, ignored);
        ASSERT_EQ(mkdir(kFolder.c_str(), 0755), 0)
            << "cannot make the keeper's test folder " << kFolder << ": " << std::strerror(errno)
            << " (remove it; it may belong to another user)";
        ASSERT_EQ(chmod(kFolder.c_str(), 0755), 0);
        MakeScoreFolder();
        // Root's keeper is the installed one: set-group-ID games (it refuses to run as root).
        m_keeper = QUORBEL_TEST_KEEPER;
        if (geteuid() == 0)
        {
            m_keeper = kFolder + "/setgid-keeper";
            std::filesystem::copy_file(QUORBEL_TEST_KEEPER, m_keeper);
            ASSERT_EQ(chown(m_keeper.c_str(), 0, GamesGroup()), 0);
            ASSERT_EQ(chmod(m_keeper.c_str(), 02755), 0);
        }
        UseKeeper(m_keeper);
    }

    // The score folder and its empty database, as the installer makes them (for root:
    // root:games, 2770 and 0660).
    static void MakeScoreFolder()
    {
        std::filesystem::create_directories(kScoreFolder);
        ASSERT_EQ(chmod((kFolder + "/Quorbel").c_str(), 0755), 0);
        std::ofstream(kDatabase).flush();
        ASSERT_EQ(chmod(kDatabase.c_str(), 0660), 0);
        if (geteuid() == 0)
        {
            ASSERT_EQ(chown(kScoreFolder.c_str(), 0, GamesGroup()), 0);
            ASSERT_EQ(chmod(kScoreFolder.c_str(), 02770), 0);
            ASSERT_EQ(chown(kDatabase.c_str(), 0, GamesGroup()), 0);
        }
    }

    void TearDown() override
    {
        CDBConnection::Del();
        std::error_code ignored;
        std::filesystem::remove_all(kFolder, ignored);
    }

    // Puts `program` where the game starts the keeper; none for an empty name.
    void UseKeeper(const std::string& program)
    {
        std::filesystem::remove(kKeeper);
        if (!program.empty())
        {
            ASSERT_EQ(symlink(program.c_str(), kKeeper.c_str()), 0);
        }
    }

    std::string m_keeper; // the keeper the game starts

    void OpenCleanly()
    {
        bool opened = false;
        EXPECT_EQ(CapturedStderrOf([&] { opened = CDBConnection::Get()->Open("ignored"); }), "");
        ASSERT_TRUE(opened);
    }
};

TEST_F(KeeperConnectionTest, StoresAndReadsAsTheDirectWayWithoutAConnection)
{
    OpenCleanly();
    EXPECT_EQ(CDBConnection::Get()->m_db, nullptr);
    for (const auto& [name, score] :
         {std::pair{"Cara", 300}, std::pair{"Anna", 500}, std::pair{"Dora", 200},
          std::pair{"x'); drop table scores; --", 100},
          std::pair{"ABCDEFGHIJKLMNOPQRSTUVWXY", 400}})
    {
        bool stored = false;
        EXPECT_EQ(
            CapturedStderrOf([&] { stored = CDBConnection::Get()->InsertScore(name, score); }), "");
        EXPECT_TRUE(stored) << name;
    }
    const Rows expected{
        {"Anna", ":   0000500"}, {"ABCDEFGHIJKLMNOPQRS", ":   0000400"}, {"Cara", ":   0000300"}};
    EXPECT_EQ(CDBConnection::Get()->GetHighscores(), expected);
    EXPECT_EQ(CDBConnection::Get()->GetHighscores(), expected); // not six rows

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(kDatabase.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(SqlColumn(db, "select name from scores where score = 100;"),
              std::vector<std::string>{"x drop table scores "});
    sqlite3_close(db);
}

TEST_F(KeeperConnectionTest, DatabaseFailuresAreReportedAsInTheDirectWay)
{
    // Without the score folder: reported at start, then silent.
    std::filesystem::remove_all(kScoreFolder);
    bool opened = true;
    EXPECT_EQ(CapturedStderrOf([&] { opened = CDBConnection::Get()->Open("ignored"); }),
              Report("unable to open database file", "SQLite Datenbankfehler"));
    EXPECT_FALSE(opened);
    EXPECT_EQ(CapturedStderrOf(
                  [&]
                  {
                      EXPECT_FALSE(CDBConnection::Get()->InsertScore("Anna", 500));
                      EXPECT_EQ(CDBConnection::Get()->GetHighscores(), Rows{kErrorRow});
                  }),
              "");
    CDBConnection::Del();

    // A file that is not a database: SQLite's text on every use, with each use's reason.
    MakeScoreFolder();
    const std::string text = "Dies ist keine Datenbank, sondern ein Einkaufszettel.\n";
    std::ofstream(kDatabase) << text;
    EXPECT_EQ(CapturedStderrOf([&] { opened = CDBConnection::Get()->Open("ignored"); }),
              Report("file is not a database", "Kann Datenbanktabelle nicht anlegen"));
    EXPECT_TRUE(opened);
    Rows rows;
    EXPECT_EQ(CapturedStderrOf([&] { rows = CDBConnection::Get()->GetHighscores(); }),
              Report("file is not a database", "Kann Highscore nicht ermitteln"));
    EXPECT_EQ(rows, Rows{kErrorRow});
    bool stored = true;
    EXPECT_EQ(CapturedStderrOf([&] { stored = CDBConnection::Get()->InsertScore("Anna", 5); }),
              Report("file is not a database", "Kann Highscore nicht schreiben"));
    EXPECT_FALSE(stored);
    EXPECT_EQ(ReadFile(kDatabase), text);
}

TEST_F(KeeperConnectionTest, ListingNobodyReadsDoesNotStallTheOthers)
{
    // A player's own keeper, listing the most it lists to a reader that never reads: it
    // must not keep the database locked meanwhile.
    OpenCleanly();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(kDatabase.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "with recursive n(i) as (select 1 union all select i + 1 from n where "
                           "i < 100) insert into scores (name, score) select 'Zoe', i from n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    FILE* unread = popen((kKeeper + " list 100").c_str(), "r");
    ASSERT_NE(unread, nullptr);

    bool stored = false;
    EXPECT_EQ(CapturedStderrOf([&] { stored = CDBConnection::Get()->InsertScore("Anna", 5); }), "");
    EXPECT_TRUE(stored);
    pclose(unread);
}

TEST_F(KeeperConnectionTest, KeeperThatDoesNotServeIsADatabaseFailure)
{
    // No keeper at all: the start reports it, and the game goes on without scores.
    UseKeeper("");
    bool opened = true;
    EXPECT_EQ(CapturedStderrOf([&] { opened = CDBConnection::Get()->Open("ignored"); }),
              Report("score keeper " + kKeeper + " could not be started: No such file or directory",
                     "SQLite Datenbankfehler"));
    EXPECT_FALSE(opened);
    CDBConnection::Del();

    // A keeper that dies after the start: each operation reports it.
    UseKeeper(m_keeper);
    OpenCleanly();
    const std::string dying = kFolder + "/dying-keeper";
    std::ofstream(dying) << "#!/bin/sh\nkill -9 $$\n";
    std::filesystem::permissions(dying, std::filesystem::perms::owner_all);
    UseKeeper(dying);
    const std::string killed = "score keeper " + kKeeper + " was killed by signal 9";
    bool stored = true;
    EXPECT_EQ(CapturedStderrOf([&] { stored = CDBConnection::Get()->InsertScore("Anna", 5); }),
              Report(killed, "Kann Highscore nicht schreiben"));
    EXPECT_FALSE(stored);
    Rows rows;
    EXPECT_EQ(CapturedStderrOf([&] { rows = CDBConnection::Get()->GetHighscores(); }),
              Report(killed, "Kann Highscore nicht ermitteln"));
    EXPECT_EQ(rows, Rows{kErrorRow});
}

TEST_F(KeeperConnectionTest, HeldLockIsReportedAsLockedWithinTheGamesLimit)
{
    // Another connection holds the database's exclusive lock for longer than the game waits:
    // the keeper waits once, gives up before the game does and says why.
    OpenCleanly();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(kDatabase.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
    Rows rows;
    EXPECT_EQ(CapturedStderrOf([&] { rows = CDBConnection::Get()->GetHighscores(); }),
              Report("database is locked", "Kann Highscore nicht ermitteln"));
    EXPECT_EQ(rows, Rows{kErrorRow});
    sqlite3_close(holder);
    EXPECT_EQ(CapturedStderrOf([&] { rows = CDBConnection::Get()->GetHighscores(); }), "");
}

// The keeper's exit code and output when root runs it with the real and effective group
// `group` and no other, as root with the group games does, or an administrator after
// taking away the keeper's set-group-ID bit.
std::pair<int, std::string> RunAsRootWithGroup(const std::string& keeper, gid_t group)
{
    const std::string command = "setpriv --regid=" + std::to_string(group) +
                                " --clear-groups -- '" + keeper + "' check 2>&1";
    FILE* output = popen(command.c_str(), "r");
    std::string text;
    char buffer[256];
    while (output != nullptr && std::fgets(buffer, sizeof(buffer), output) != nullptr)
    {
        text += buffer;
    }
    const int status = output != nullptr ? pclose(output) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST_F(KeeperConnectionTest, RootWithoutTheGroupBitStillRunsAsNobody)
{
    if (geteuid() != 0)
    {
        GTEST_SKIP() << "needs root";
    }
    // The keeper without its bit, run by root whose own group is games: a file that only
    // root may open is out of its reach, the group's file is not.
    const std::string plain = kFolder + "/plain-keeper";
    std::filesystem::copy_file(QUORBEL_TEST_KEEPER, plain);
    ASSERT_EQ(chmod(plain.c_str(), 0755), 0);
    ASSERT_EQ(chmod(kDatabase.c_str(), 0600), 0);
    EXPECT_EQ(RunAsRootWithGroup(plain, GamesGroup()),
              (std::pair<int, std::string>{1, "unable to open database file\n"}));
    ASSERT_EQ(chmod(kDatabase.c_str(), 0660), 0);
    EXPECT_EQ(RunAsRootWithGroup(plain, GamesGroup()), (std::pair<int, std::string>{0, ""}));

    // Root with root's group alone has no group to go on with: refused.
    EXPECT_EQ(RunAsRootWithGroup(plain, 0),
              (std::pair<int, std::string>{
                  3, "quorbel-scores: cannot leave root for nobody with the keeper's group\n"}));
}
} // namespace

namespace
{
TEST_F(KeeperConnectionTest, PracticeIsAddedAndReadBackThroughTheKeeper)
{
    OpenCleanly();
    const auto fact = [](ProblemKind kind, int left, int right, long long shown, long long answered,
                         long long fell, long long total, long long slowest)
    {
        PracticeFact f;
        f.m_kind = kind;
        f.m_left = left;
        f.m_right = right;
        f.m_shown = shown;
        f.m_answered = answered;
        f.m_fell = fell;
        f.m_totalMs = total;
        f.m_slowestMs = slowest;
        return f;
    };
    const std::vector<PracticeFact> game{fact(PK_TIMES, 7, 8, 2, 1, 1, 6000, 6000),
                                         fact(PK_TIMES, 3, 4, 1, 1, 0, 1500, 1500),
                                         fact(PK_PLUS, 3, 4, 1, 1, 0, 900, 900)};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(CapturedStderrOf(
                      [&] { EXPECT_TRUE(CDBConnection::Get()->StorePractice("Anna", game)); }),
                  "");
    }
    // Nothing is kept without a name, and nothing impossible reaches the keeper.
    EXPECT_FALSE(CDBConnection::Get()->StorePractice("", game));

    PracticeTotals totals;
    ASSERT_TRUE(CDBConnection::Get()->GetPractice("Anna", PK_TIMES, 10, totals));
    EXPECT_EQ(totals.m_facts, 2);
    EXPECT_EQ(totals.m_shown, 6);
    EXPECT_EQ(totals.m_answered, 4);
    EXPECT_EQ(totals.m_fell, 2);
    EXPECT_EQ(totals.m_totalMs, 15000);
    ASSERT_EQ(totals.m_listed.size(), 2u);
    // The one that fell comes first.
    EXPECT_EQ(PracticeRules::ToWord(totals.m_listed[0]), "2,7,8,4,2,2,12000,6000");
    EXPECT_EQ(PracticeRules::ToWord(totals.m_listed[1]), "2,3,4,2,2,0,3000,1500");
    ASSERT_TRUE(CDBConnection::Get()->GetPractice("Bert", PK_TIMES, 10, totals));
    EXPECT_EQ(totals.m_facts, 0);
    EXPECT_TRUE(totals.m_listed.empty());
}
} // namespace

namespace
{
// "name@seen green/yellow/red ..." for the kinds in turn.
std::vector<std::string> OverviewTexts(const std::vector<OverviewRow>& rows)
{
    std::vector<std::string> texts;
    for (const OverviewRow& row : rows)
    {
        std::string text = row.m_name + "@" + std::to_string(row.m_seen);
        for (const MasteryCounts& counts : row.m_kinds)
        {
            text += " " + std::to_string(counts.m_quick) + "/" + std::to_string(counts.m_slow) +
                    "/" + std::to_string(counts.m_practise);
        }
        texts.push_back(text);
    }
    return texts;
}

TEST_F(KeeperConnectionTest, OverviewThroughTheKeeperIsTheDirectWays)
{
    OpenCleanly();
    // More names than the overview lists, with names the keeper writes as they are (letters,
    // digits, spaces), each with a problem of two accounts joined, of every colour and kind.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(kDatabase.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(
                  db,
                  "with recursive n(i) as (select 1 union all select i + 1 from n where i < 205) "
                  "insert into practice select 'Kind ' || i, i % 4, 3, 1, i % 3 + 10 * a, 2, 1, "
                  "1, 1000, 1000, (i + a) % 4, case when (i + a) % 4 = 0 then 2 else 0 end, 0, "
                  "0, 1000 + (7 * i + a) % 190, 1 from n, (select 0 as a union all select 1);",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::vector<OverviewRow> direct;
    ASSERT_TRUE(PracticeTable::ReadOverview(db, ScoreTable::kMostOverviewNames, direct));
    sqlite3_close(db);
    ASSERT_EQ(direct.size(), static_cast<std::size_t>(ScoreTable::kMostOverviewNames));

    std::vector<OverviewRow> rows;
    EXPECT_EQ(CapturedStderrOf([&] { EXPECT_TRUE(CDBConnection::Get()->GetOverview(rows)); }), "");
    EXPECT_EQ(OverviewTexts(rows), OverviewTexts(direct));

    // A file that is no database: the overview's report, as in the direct way.
    std::ofstream(kDatabase, std::ios::trunc) << "Dies ist keine Datenbank.\n";
    bool read = true;
    EXPECT_EQ(CapturedStderrOf([&] { read = CDBConnection::Get()->GetOverview(rows); }),
              Report("file is not a database", "Kann \xdc"
                                               "bersicht nicht lesen"));
    EXPECT_FALSE(read);
    EXPECT_TRUE(rows.empty());
}
} // namespace
