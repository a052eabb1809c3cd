// Tests of CDBConnection's keeper way (scores/CDBConnectionKeeper.cpp), the installed Linux
// game's way to the scores: a real keeper, built for a folder of this build, stands where
// the game starts it. Rows and every report read exactly as in the direct way (the same
// expectations as CDBConnectionTest); a keeper that cannot be started or dies is a database
// failure of the operation, with a report that says so; the game holds no connection.
#include "scores/CDBConnection.h"
#include "scores/PracticeRules.h"

#include "DatabaseTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Rows = std::vector<CDBConnection::Row>;

const CDBConnection::Row kErrorRow{"Keine Highscore Anzeige!", "Fehler"};
const std::string kFolder = QUORBEL_KEEPER_TEST_DIR;
const std::string kKeeper = QUORBEL_SCORE_KEEPER_PROGRAM;
const std::string kScoreFolder = kFolder + "/Quorbel/score";
const std::string kDatabase = kScoreFolder + "/scores.db";

class KeeperConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(kFolder);
        std::filesystem::create_directories(kScoreFolder);
        UseKeeper(QUORBEL_TEST_KEEPER);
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
    std::filesystem::create_directories(kScoreFolder);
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
    // A player's own keeper, listing more than a pipe holds to a reader that never reads:
    // it must not keep the database locked meanwhile.
    OpenCleanly();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(kDatabase.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "with recursive n(i) as (select 1 union all select i + 1 from n where "
                           "i < 20000) insert into scores (name, score) select 'Zoe', i from n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    FILE* unread = popen((kKeeper + " list 20000").c_str(), "r");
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
    UseKeeper(QUORBEL_TEST_KEEPER);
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
