// Tests of the score keeper's requests, served in this process (ScoreKeeper::Serve, what the
// keeper's main runs) on a real SQLite file in a fresh temporary folder, made empty as the
// installer makes it: a table of requests (good ones, bad names, names and counts over the
// limits, bad scores and counts, missing and extra words, clearing), a missing database that
// is not made, the installer's empty file that gets the table, databases it refuses (a
// schema other than the one table, a file that is no database, a link), a table kept to its
// bound with the space given back, a listing that writes only the name's characters, a
// request's statements bounded, a database an earlier version left in write-ahead-log
// mode, and the overview request's bounds and the names it writes. The practice record of
// several accounts (each request served for a given account): a flood from one account far
// beyond its share takes none of another's rows, a forged game of more apples than one game
// is refused, rows crafted into the file are skipped and removed without a crash, and sums
// of sound rows stay exact or saturate.
#include "keeper/ScoreKeeper.h"
#include "learn/PracticeRules.h"
#include "scores/ScoreSchema.h"
#include "scores/ScoreTable.h"
#include "scores/ScoreText.h"

#include "DatabaseTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Words = std::vector<const char*>;
using Rows = std::vector<std::string>;

const std::string kUsage =
    "usage: quorbel-scores check | store NAME SCORE | list COUNT | clear (root only)\n";
const std::string kUnexpectedSchema = std::string(ScoreSchema::kUnexpectedSchema) + "\n";

// A request's words as a test's trace shows them: "[store][Anna][500]".
std::string Shown(const Words& words)
{
    std::string shown;
    for (const char* word : words)
    {
        shown += std::string("[") + word + "]";
    }
    return shown;
}

// The practice words of the longest game (PracticeRules::kMostApplesPerGame apples), one
// apple a problem: every sum up to 99 + 99, then differences b + 7 - b, b + 8 - b, ...
std::vector<std::string> LongestGame()
{
    std::vector<std::string> facts;
    for (int a = 1; a <= 99; ++a)
    {
        for (int b = 1; b <= 99; ++b)
        {
            facts.push_back("0," + std::to_string(a) + "," + std::to_string(b) + ",1,0,0,0,0");
        }
    }
    for (int i = 0; facts.size() < static_cast<std::size_t>(PracticeRules::kMostApplesPerGame); ++i)
    {
        const int b = 1 + i % 99; // taken away from b + 7, 8, ...
        facts.push_back("1," + std::to_string(b + 7 + i / 99) + "," + std::to_string(b) +
                        ",1,0,0,0,0");
    }
    return facts;
}

// The words of a practice request of the name; they point into `facts`.
Words PracticeWords(const char* name, const std::vector<std::string>& facts)
{
    Words words{"practice", name};
    for (const std::string& fact : facts)
    {
        words.push_back(fact.c_str());
    }
    return words;
}

struct Served
{
    int m_code = -1;
    std::string m_out;
    std::string m_err;
};

class ScoreKeeperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorbel-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_path = m_folder + "/scores.db";
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // A fresh empty database file, as the installer makes it.
    void MakeDatabase()
    {
        std::filesystem::remove(m_path);
        std::ofstream(m_path).flush();
        ASSERT_EQ(chmod(m_path.c_str(), 0660), 0);
    }

    Served Serve(const Words& words, bool root = false, const std::string& path = "")
    {
        Served served;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        served.m_code = ScoreKeeper::Serve(static_cast<int>(words.size()), words.data(),
                                           (path.empty() ? m_path : path).c_str(), root);
        served.m_out = testing::internal::GetCapturedStdout();
        served.m_err = testing::internal::GetCapturedStderr();
        return served;
    }

    // Runs SQL on a connection of the test's own; the library's error text, empty on success.
    std::string Exec(const std::string& sql) { return ExecSql(m_path, sql); }

    // Serves a request as the keeper does for a caller of the given account.
    Served ServeAs(long long account, const Words& words)
    {
        Served served;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        served.m_code = ScoreKeeper::Serve(static_cast<int>(words.size()), words.data(),
                                           m_path.c_str(), false, account);
        served.m_out = testing::internal::GetCapturedStdout();
        served.m_err = testing::internal::GetCapturedStderr();
        return served;
    }

    // The first column of a statement's rows, read on a connection of the test's own.
    Rows Query(const std::string& sql)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        Rows rows = SqlColumn(db, sql);
        sqlite3_close(db);
        return rows;
    }

    // Every column of an account's practice rows, one line a row, in the order of the key.
    Rows RowsOf(long long account)
    {
        return Query("select name || '|' || kind || '|' || lhs || '|' || rhs || '|' || shown || "
                     "'|' || answered || '|' || fell || '|' || total_ms || '|' || slowest_ms || "
                     "'|' || box || '|' || needs || '|' || due || '|' || learnt || '|' || seen "
                     "|| '|' || stamp from practice where owner = " +
                     std::to_string(account) + " order by name, kind, lhs, rhs;");
    }

    long long CountOf(long long account)
    {
        const Rows count =
            Query("select count(*) from practice where owner = " + std::to_string(account) + ";");
        return count.size() == 1 ? std::stoll(count[0]) : -1;
    }

    // The stored games as "name:score", best first.
    Rows Stored()
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        Rows rows = SqlColumn(db, "select name || ':' || score from scores order by score desc;");
        sqlite3_close(db);
        return rows;
    }

    std::string m_folder;
    std::string m_path;
};

TEST_F(ScoreKeeperTest, RequestsAreServedOrRefusedBeforeTheDatabaseIsTouched)
{
    struct SCase
    {
        Words words;
        bool root;
        int code;
        std::string out;
        Rows stored; // after Anna 500 and Bert 400
    };
    const Rows earlier{"Anna:500", "Bert:400"};
    const auto with = [&](const std::string& row)
    {
        Rows rows = earlier;
        rows.push_back(row);
        return rows;
    };
    constexpr int kDone = ScoreKeeper::KEEPER_DONE;
    constexpr int kBad = ScoreKeeper::KEEPER_BAD_REQUEST;
    // Names at and over the limit of a sanitised name, the longest name the game can hold;
    // what the sanitiser drops does not count.
    const std::string longest(ScoreText::kLongestTypedName, 'a');
    const std::string tooLong = longest + "b";
    const std::string longestTyped = longest + std::string(100, '!');
    const SCase cases[] = {
        {{"check"}, false, kDone, "", earlier},
        {{"store", "Cara", "300"}, false, kDone, "", with("Cara:300")},
        // The name as the game sanitises it: what is left of it (umlauts written out), or
        // "noname".
        {{"store", "O'Brien M\xC3\xBCller", "-5"}, false, kDone, "", with("OBrien Mueller:-5")},
        {{"store", "x'); drop table scores; --", "0"},
         false,
         kDone,
         "",
         with("x drop table scores :0")},
        {{"store", "!!!", "2147483647"},
         false,
         kDone,
         "",
         {"noname:2147483647", "Anna:500", "Bert:400"}},
        {{"store", "", "-2147483648"}, false, kDone, "", with("noname:-2147483648")},
        {{"store", longest.c_str(), "7"}, false, kDone, "", with(longest + ":7")},
        {{"store", longestTyped.c_str(), "7"}, false, kDone, "", with(longest + ":7")},
        {{"store", tooLong.c_str(), "7"}, false, kBad, "", earlier},
        {{"list", "1"}, false, kDone, "500\tAnna\n", earlier},
        {{"list", "5"}, false, kDone, "500\tAnna\n400\tBert\n", earlier},
        {{"list", "100"}, false, kDone, "500\tAnna\n400\tBert\n", earlier},
        {{"list", "101"}, false, kBad, "", earlier},
        {{"list", "2147483647"}, false, kBad, "", earlier},
        {{"clear"}, true, kDone, "", {}},
        // Scores and counts are integers written plainly, within int.
        {{"store", "Cara", "3x"}, false, kBad, "", earlier},
        {{"store", "Cara", "+3"}, false, kBad, "", earlier},
        {{"store", "Cara", " 3"}, false, kBad, "", earlier},
        {{"store", "Cara", "03"}, false, kBad, "", earlier},
        {{"store", "Cara", "-0"}, false, kBad, "", earlier},
        {{"store", "Cara", "2147483648"}, false, kBad, "", earlier},
        {{"store", "Cara", ""}, false, kBad, "", earlier},
        {{"list", "0"}, false, kBad, "", earlier},
        {{"list", "-1"}, false, kBad, "", earlier},
        // Missing, extra and unknown words; clearing is for root alone.
        {{}, false, kBad, "", earlier},
        {{"store", "Cara"}, false, kBad, "", earlier},
        {{"store", "Cara", "3", "4"}, false, kBad, "", earlier},
        {{"list"}, false, kBad, "", earlier},
        {{"check", "now"}, false, kBad, "", earlier},
        {{"drop"}, true, kBad, "", earlier},
        {{"clear"}, false, kBad, "", earlier},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Shown(c.words));
        MakeDatabase();
        ASSERT_EQ(Serve({"store", "Anna", "500"}).m_code, kDone);
        ASSERT_EQ(Serve({"store", "Bert", "400"}).m_code, kDone);
        const std::string before = ReadFile(m_path);

        const Served served = Serve(c.words, c.root);
        EXPECT_EQ(served.m_code, c.code);
        EXPECT_EQ(served.m_out, c.out);
        EXPECT_EQ(served.m_err, c.code == kBad ? kUsage : "");
        EXPECT_EQ(Stored(), c.stored);
        if (c.code == kBad)
        {
            EXPECT_EQ(ReadFile(m_path), before);
        }
    }
}

TEST_F(ScoreKeeperTest, MissingDatabaseIsNotMadeAndTheInstallersEmptyFileGetsTheTable)
{
    // Only the installer makes the file: a keeper's would belong to its player.
    const Served missing = Serve({"check"}, true);
    EXPECT_EQ(missing.m_code, ScoreKeeper::KEEPER_NO_DATABASE);
    EXPECT_EQ(missing.m_err, "unable to open database file\n");
    EXPECT_FALSE(std::filesystem::exists(m_path));

    MakeDatabase();
    const Served served = Serve({"check"});
    EXPECT_EQ(served.m_code, ScoreKeeper::KEEPER_DONE) << served.m_err;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The scores and the practice record, nothing else.
    EXPECT_EQ(SqlColumn(db, "select name from sqlite_schema;"), (Rows{"scores", "practice"}));
    EXPECT_EQ(SqlColumn(db, "select sql from sqlite_schema where name = 'scores';"),
              Rows{"CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER "
                   "DEFAULT 0)"});
    EXPECT_EQ(SqlColumn(db, "pragma journal_mode;"), Rows{"delete"});
    EXPECT_EQ(SqlColumn(db, "pragma auto_vacuum;"), Rows{"1"}); // full
    sqlite3_close(db);
}

TEST_F(ScoreKeeperTest, TableStaysBoundedAndGivesTheSpaceBack)
{
    // 1,000 games and a 128 KiB name taken before the limits: made by the keeper from the
    // installer's file, and by an earlier version without auto-vacuum.
    const std::string fill =
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
        "insert into scores (name, score) select 'Zoe', i from n; "
        "insert into scores (name, score) values (printf('%.*c', 131072, 'x'), 5000);";
    for (const bool earlier : {false, true})
    {
        SCOPED_TRACE(earlier ? "earlier database" : "installer's database");
        MakeDatabase();
        if (earlier)
        {
            ASSERT_EQ(Exec("create table scores (id INTEGER PRIMARY KEY, name TEXT, score "
                           "INTEGER DEFAULT 0);"),
                      "");
        }
        else
        {
            ASSERT_EQ(Serve({"check"}).m_code, ScoreKeeper::KEEPER_DONE);
        }
        ASSERT_EQ(Exec(fill), "");
        const auto filled = std::filesystem::file_size(m_path);

        // One more store: the best 1,000 are kept (the lowest goes), the long name goes.
        EXPECT_EQ(Serve({"store", "Anna", "500"}).m_code, ScoreKeeper::KEEPER_DONE);
        Rows stored = Stored();
        ASSERT_EQ(stored.size(), 1000u);
        EXPECT_EQ(stored.front(), "Zoe:1000");
        EXPECT_EQ(stored.back(), "Zoe:2");
        EXPECT_EQ(std::count(stored.begin(), stored.end(), "Anna:500"), 1);
        const auto pruned = std::filesystem::file_size(m_path);
        EXPECT_LT(pruned, filled / 4) << filled;

        // Cleared: the file is back to its schema's few pages.
        EXPECT_EQ(Serve({"clear"}, true).m_code, ScoreKeeper::KEEPER_DONE);
        EXPECT_EQ(Stored(), Rows{});
        EXPECT_LE(std::filesystem::file_size(m_path), 4u * 4096u) << pruned;
    }
}

TEST_F(ScoreKeeperTest, ListingWritesOnlyTheCharactersOfASanitisedName)
{
    // Rows that the games group wrote past the keeper: escape sequences, C1 control
    // characters, a score that is no number.
    MakeDatabase();
    ASSERT_EQ(Serve({"check"}).m_code, ScoreKeeper::KEEPER_DONE);
    ASSERT_EQ(Exec("insert into scores (name, score) values "
                   "('Ann' || char(27) || '[2J' || char(155) || '0m', 9), "
                   "(x'41c29b42', 8), ('Bert', char(27) || '[2J');"),
              "");
    const Served served = Serve({"list", "3"});
    EXPECT_EQ(served.m_code, ScoreKeeper::KEEPER_DONE) << served.m_err;
    // The text score sorts first and is written as the number it reads as.
    EXPECT_EQ(served.m_out, "0\tBert\n9\tAnn??2J??0m\n8\tA??B\n");
}

// Holds the listing statement up past the statement limit when it starts; every connection
// this process opens while it is registered gets it.
int HoldUpTheListing(unsigned /*event*/, void* /*context*/, void* statement, void* /*sql*/)
{
    if (std::strncmp(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)), "select name, score",
                     18) == 0)
    {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(ScoreSchema::kStatementLimitMs + 200));
    }
    return 0;
}

int TraceEveryConnection(sqlite3* db, const char** /*error*/, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &HoldUpTheListing, nullptr);
    return SQLITE_OK;
}

TEST_F(ScoreKeeperTest, RequestsStatementsAreBounded)
{
    MakeDatabase();
    ASSERT_EQ(Serve({"check"}).m_code, ScoreKeeper::KEEPER_DONE);
    ASSERT_EQ(Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                   "1000) insert into scores (name, score) select 'Zoe', i from n;"),
              "");
    const auto entry = reinterpret_cast<void (*)()>(&TraceEveryConnection);
    ASSERT_EQ(sqlite3_auto_extension(entry), SQLITE_OK);
    const Served served = Serve({"list", "3"});
    sqlite3_cancel_auto_extension(entry);
    EXPECT_EQ(served.m_code, ScoreKeeper::KEEPER_DATABASE_FAULT);
    EXPECT_EQ(served.m_err, "interrupted\n");
    EXPECT_EQ(served.m_out, "");
}

TEST_F(ScoreKeeperTest, DatabasesOtherThanTheOneTableAreRefusedAndNotUsed)
{
    struct SCase
    {
        const char* name;
        std::string setup; // SQL on the database, after the keeper made it with Anna 500
        int code;
        std::string message;
    };
    constexpr int kFault = ScoreKeeper::KEEPER_DATABASE_FAULT;
    const SCase cases[] = {
        {"full-text table",
         "drop table scores; create virtual table scores using fts5(name, "
         "score); insert into scores values ('Mallory', 9);",
         kFault, kUnexpectedSchema},
        {"r-tree table", "drop table scores; create virtual table scores using rtree(id, a, b);",
         kFault, kUnexpectedSchema},
        {"trigger",
         "create trigger copy after insert on scores begin insert into scores "
         "(name, score) values ('Mallory', 9); end;",
         kFault, kUnexpectedSchema},
        {"view",
         "create table games as select * from scores; drop table scores; create view "
         "scores as select name, score from games;",
         kFault, kUnexpectedSchema},
        {"other columns",
         "drop table scores; create table scores (id INTEGER PRIMARY KEY, "
         "name TEXT, score TEXT);",
         kFault, kUnexpectedSchema},
        {"second table", "create table notes (text TEXT);", kFault, kUnexpectedSchema},
        {"index", "create index best on scores (score);", kFault, kUnexpectedSchema},
        {"no database", "", kFault, "file is not a database\n"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeDatabase();
        ASSERT_EQ(Serve({"store", "Anna", "500"}).m_code, ScoreKeeper::KEEPER_DONE);
        if (c.setup.empty())
        {
            std::ofstream(m_path, std::ios::trunc) << "Dies ist keine Datenbank.\n";
        }
        ASSERT_EQ(Exec(c.setup), "");
        const std::string before = ReadFile(m_path);

        for (const Words& words :
             {Words{"check"}, Words{"store", "Bert", "400"}, Words{"list", "3"}, Words{"clear"}})
        {
            SCOPED_TRACE(words[0]);
            const Served served = Serve(words, true);
            EXPECT_EQ(served.m_code, c.code);
            EXPECT_EQ(served.m_err, c.message);
            EXPECT_EQ(served.m_out, "");
        }
        EXPECT_EQ(ReadFile(m_path), before);
    }
}

TEST_F(ScoreKeeperTest, DefinitionDifferingInWhiteSpaceOnlyIsTheTable)
{
    MakeDatabase();
    ASSERT_EQ(Exec("create table scores (id  INTEGER\tPRIMARY KEY ,\n name TEXT,score INTEGER "
                   "DEFAULT 0 );"),
              "");
    EXPECT_EQ(Serve({"store", "Anna", "500"}).m_code, ScoreKeeper::KEEPER_DONE);
    EXPECT_EQ(Stored(), Rows{"Anna:500"});
}

TEST_F(ScoreKeeperTest, MissingFolderAndPlantedLinkAreNoDatabase)
{
    const std::string other = m_folder + "/other.txt";
    std::ofstream(other) << "Fremde Datei.\n";
    ASSERT_EQ(symlink(other.c_str(), m_path.c_str()), 0);
    for (const std::string& path : {m_folder + "/missing/scores.db", m_path})
    {
        SCOPED_TRACE(path);
        const Served served = Serve({"store", "Anna", "500"}, false, path);
        EXPECT_EQ(served.m_code, ScoreKeeper::KEEPER_NO_DATABASE);
        EXPECT_EQ(served.m_err, "unable to open database file\n");
    }
    EXPECT_EQ(ReadFile(other), "Fremde Datei.\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/missing"));
}

TEST_F(ScoreKeeperTest, DatabaseInWriteAheadLogModeKeepsItsRowsAndLeavesTheLog)
{
    // As the earlier version left it: write-ahead logging, the log and index kept on close,
    // the last row still in the log.
    ASSERT_TRUE(MakeEarlierWriteAheadLogDatabase(m_path));
    ASSERT_GT(std::filesystem::file_size(m_path + "-wal"), 0u);

    const Served served = Serve({"store", "Anna", "500"});
    EXPECT_EQ(served.m_code, ScoreKeeper::KEEPER_DONE) << served.m_err;
    EXPECT_EQ(Stored(), (Rows{"Olga:700", "Anna:500"}));
    EXPECT_FALSE(std::filesystem::exists(m_path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(m_path + "-shm"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(SqlColumn(db, "pragma journal_mode;"), Rows{"delete"});
    sqlite3_close(db);
}

TEST_F(ScoreKeeperTest, PracticeRequestsAreCheckedAndBounded)
{
    constexpr int kDone = ScoreKeeper::KEEPER_DONE;
    constexpr int kBad = ScoreKeeper::KEEPER_BAD_REQUEST;
    const std::string listed = "1\t2\t1\t1\t1500\n3\t4\t2\t1\t1\t1500\t1500\n";
    struct SCase
    {
        Words words;
        int code;
        std::string listing; // "lernstand Anna 0 10" afterwards
    };
    // Before each: Anna practised 3 + 4 twice, struck once after 1.5 s, fell once.
    const SCase cases[] = {
        {{"lernstand", "Anna", "0", "10"}, kDone, listed},
        {{"practice", "Anna", "0,3,4,1,1,0,700,700", "1,9,4,1,0,0,0,0"},
         kDone,
         "1\t3\t2\t1\t2200\n3\t4\t3\t2\t1\t2200\t1500\n"},
        {{"practice", "An'na", "0,3,4,1,1,0,700,700"},
         kDone,
         "1\t3\t2\t1\t2200\n3\t4\t3\t2\t1\t2200\t1500\n"},
        {{"practice", "Bert", "2,10,10,1,0,1,0,0", "3,100,10,1,1,0,60000,60000"}, kDone, listed},
        // Nothing for "noname", no game without problems, no word that is not a fact.
        {{"practice", "!!!", "0,3,4,1,1,0,700,700"}, kBad, listed},
        {{"practice", "Anna"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,1,1,0,700"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,1,1,0,700,700,1"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,1,1,0,700,0700"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,1,1,0,700,+700"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,1,1,0,700,700 "}, kBad, listed},
        {{"practice", "Anna", "0,-3,4,1,1,0,700,700"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,1,1,0,700,99999999999999999999"}, kBad, listed},
        {{"practice", "Anna", ""}, kBad, listed},
        // Only problems the game makes: kinds 0 to 3, numbers of their ranges.
        {{"practice", "Anna", "4,3,4,1,1,0,700,700"}, kBad, listed},
        {{"practice", "Anna", "0,100,4,1,1,0,700,700"}, kBad, listed},
        {{"practice", "Anna", "1,5,5,1,1,0,700,700"}, kBad, listed},
        {{"practice", "Anna", "2,11,2,1,1,0,700,700"}, kBad, listed},
        {{"practice", "Anna", "3,7,2,1,1,0,700,700"}, kBad, listed},
        {{"practice", "Anna", "3,0,0,1,1,0,700,700"}, kBad, listed},
        // Counts and times one game can have.
        {{"practice", "Anna", "0,3,4,0,0,0,0,0"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,2,2,1,700,700"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,100001,0,0,0,0"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,1,0,1,5,5"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,1,1,0,60001,60001"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,2,2,0,700,800"}, kBad, listed},
        {{"practice", "Anna", "0,3,4,2,2,0,1700,800"}, kBad, listed},
        // A problem once a game.
        {{"practice", "Anna", "0,3,4,1,1,0,700,700", "0,3,4,1,1,0,700,700"}, kBad, listed},
        {{"lernstand", "Anna", "4", "10"}, kBad, listed},
        {{"lernstand", "Anna", "0", "15"}, kBad, listed},
        {{"lernstand", "Anna", "0"}, kBad, listed},
        {{"lernstand", "Anna", "0", "10", "x"}, kBad, listed},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Shown(c.words));
        MakeDatabase();
        ASSERT_EQ(Serve({"practice", "Anna", "0,3,4,2,1,1,1500,1500"}).m_code, kDone);
        const std::string before = ReadFile(m_path);

        const Served served = Serve(c.words);
        EXPECT_EQ(served.m_code, c.code);
        EXPECT_EQ(served.m_err, c.code == kBad ? kUsage : "");
        if (c.code == kBad)
        {
            EXPECT_EQ(ReadFile(m_path), before);
        }
        EXPECT_EQ(Serve({"lernstand", "Anna", "0", "10"}).m_out, c.listing);
    }

    // The largest game one request may carry: the apples of the longest game
    // (PracticeRules::kMostApplesPerGame), spread over as many problems or shown of one;
    // one apple more is refused, however it is spread.
    const std::vector<std::string> facts = LongestGame();
    Words words = PracticeWords("Cara", facts);
    EXPECT_EQ(Serve(words).m_code, kDone);
    words.push_back("2,3,3,1,0,0,0,0");
    EXPECT_EQ(Serve(words).m_code, kBad);
    const std::string most = std::to_string(PracticeRules::kMostApplesPerGame);
    EXPECT_EQ(Serve({"practice", "Cara", ("2,3,4," + most + ",0,0,0,0").c_str()}).m_code, kDone);
    const std::string half = std::to_string(PracticeRules::kMostApplesPerGame / 2 + 1);
    EXPECT_EQ(Serve({"practice", "Cara", ("2,3,4," + half + ",0,0,0,0").c_str(),
                     ("2,4,3," + half + ",0,0,0,0").c_str()})
                  .m_code,
              kBad);
    // The clear request empties the practice too.
    EXPECT_EQ(Serve({"clear"}, true).m_code, kDone);
    EXPECT_EQ(Serve({"lernstand", "Cara", "0", "99"}).m_out, "0\t0\t0\t0\t0\n");
}

TEST_F(ScoreKeeperTest, OverviewRequestIsBoundedAndWritesOnlyTheCharactersOfAName)
{
    constexpr int kDone = ScoreKeeper::KEEPER_DONE;
    constexpr int kBad = ScoreKeeper::KEEPER_BAD_REQUEST;
    // Anna practised 7 · 8 at second 2000 (green) and 3 + 4 (red); Bert 12 - 5 at 1000
    // (yellow) from two accounts, and a row no game makes.
    const std::string rows = "insert into practice values "
                             "('Anna', 2, 7, 8, 1000, 2, 1, 1, 1000, 1000, 3, 0, 0, 0, 2000, 1), "
                             "('Anna', 0, 3, 4, 1000, 2, 1, 1, 1000, 1000, 0, 2, 0, 0, 1500, 1), "
                             "('Bert', 1, 12, 5, 1000, 2, 1, 1, 1000, 1000, 1, 0, 0, 0, 1000, 1), "
                             "('Bert', 1, 12, 5, 1001, 2, 1, 1, 1000, 1000, 0, 2, 0, 0, 900, 1), "
                             "('Bert', 1, 12, 5, 1002, 1, 2, 1, 1000, 1000, 0, 2, 0, 0, 3000, 1);";
    const std::string anna = "2000\t0\t0\t1\t0\t0\t0\t1\t0\t0\t0\t0\t0\tAnna\n";
    const std::string bert = "1000\t0\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t0\tBert\n";
    const std::string most = std::to_string(ScoreTable::kMostOverviewNames);
    const std::string beyond = std::to_string(ScoreTable::kMostOverviewNames + 1);
    struct SCase
    {
        Words words;
        int code;
        std::string out;
    };
    const SCase cases[] = {
        {{"overview", "1"}, kDone, anna},
        {{"overview", most.c_str()}, kDone, anna + bert},
        {{"overview", "0"}, kBad, ""},
        {{"overview", "-1"}, kBad, ""},
        {{"overview", beyond.c_str()}, kBad, ""},
        {{"overview", "x"}, kBad, ""},
        {{"overview", "02"}, kBad, ""},
        {{"overview"}, kBad, ""},
        {{"overview", "2", "3"}, kBad, ""},
        {{"overview", "2", "Anna"}, kBad, ""},
    };
    MakeDatabase();
    ASSERT_EQ(Serve({"check"}).m_code, kDone);
    ASSERT_EQ(Exec(rows), "");
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Shown(c.words));
        const Served served = Serve(c.words);
        EXPECT_EQ(served.m_code, c.code);
        EXPECT_EQ(served.m_out, c.out);
        EXPECT_EQ(served.m_err, c.code == kBad ? kUsage : "");
    }

    // A name that the games group wrote past the keeper, with an escape sequence, a C1
    // control character, a tab and a line's end: one line, the name's other bytes as '?'.
    ASSERT_EQ(Exec("insert into practice values ('Ann' || char(27) || '[2J' || char(155) || "
                   "char(9) || 'x' || char(10), 3, 56, 8, 1000, 1, 1, 0, 700, 700, 2, 0, 0, 0, "
                   "4000, 1);"),
              "");
    const Served served = Serve({"overview", "3"});
    EXPECT_EQ(served.m_code, kDone) << served.m_err;
    EXPECT_EQ(served.m_out,
              "4000\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t0\t0\tAnn??2J???x?\n" + anna + bert);
}
} // namespace

namespace
{
constexpr int kDone = ScoreKeeper::KEEPER_DONE;
constexpr int kBad = ScoreKeeper::KEEPER_BAD_REQUEST;
// Two accounts of the machine: Mia's family, and a player who floods the record.
constexpr long long kMiasAccount = 1001;
constexpr long long kFloodingAccount = 1002;
// Mia's game: 7 · 8 three times (fell once), 3 + 4 and 12 - 5, one of each kind but division.
const Words kMiasGame{"practice", "Mia", "2,7,8,3,2,1,9000,6000", "0,3,4,1,1,0,700,700",
                      "1,12,5,2,1,0,3000,3000"};

TEST_F(ScoreKeeperTest, AFloodFromOneAccountLeavesAnothersRowsAlone)
{
    constexpr long long kShare = ScoreTable::kAccountRowLimit;
    MakeDatabase();
    ASSERT_EQ(ServeAs(kMiasAccount, kMiasGame).m_code, kDone);
    const Rows mias = RowsOf(kMiasAccount);
    ASSERT_EQ(mias.size(), 3u);

    // The longest game's problems twice: under Mia's own name (the same problems as hers
    // among them) and under another. The account holds one game more than its share, and
    // its least recently stored rows go.
    const std::vector<std::string> longest = LongestGame();
    const auto longestGame = static_cast<long long>(longest.size());
    const std::string flooding = std::to_string(kFloodingAccount);
    ASSERT_EQ(ServeAs(kFloodingAccount, PracticeWords("Mia", longest)).m_code, kDone);
    ASSERT_EQ(ServeAs(kFloodingAccount, PracticeWords("Flut", longest)).m_code, kDone);
    EXPECT_EQ(RowsOf(kMiasAccount), mias);
    EXPECT_EQ(CountOf(kFloodingAccount), kShare);
    EXPECT_EQ(
        Query("select count(*) from practice where name = 'Flut' and owner = " + flooding + ";"),
        Rows{std::to_string(longestGame)});

    // Far beyond its share (written straight into the file, as no game can): requests go on
    // taking the account's rows away, a step at a time, and none of Mia's.
    ASSERT_EQ(Exec("with recursive n(i) as (select 0 union all select i + 1 from n where i < "
                   "39999) insert into practice select 'Welle' || (i / 100), 2, 1 + i % 10, 1 + "
                   "(i / 10) % 10, " +
                   flooding + ", 1, 1, 0, 700, 700, 2, 0, 0, 0, 1000, 1 from n;"),
              "");
    ASSERT_EQ(CountOf(kFloodingAccount), kShare + 40000);
    int requests = 0;
    for (; requests < 8 && CountOf(kFloodingAccount) != kShare; ++requests)
    {
        ASSERT_EQ(ServeAs(kFloodingAccount, PracticeWords("Flut", longest)).m_code, kDone);
        EXPECT_EQ(RowsOf(kMiasAccount), mias) << "after request " << requests;
    }
    EXPECT_EQ(CountOf(kFloodingAccount), kShare) << "after " << requests << " requests";
    EXPECT_GT(requests, 1); // one request takes no more than a step away
    // The last game is kept whole; it replaced rows from before.
    EXPECT_EQ(Query("select count(*) from practice where owner = " + flooding +
                    " and stamp = (select max(stamp) from practice where owner = " + flooding +
                    ");"),
              Rows{std::to_string(longestGame)});
    ASSERT_EQ(ServeAs(kFloodingAccount, PracticeWords("Flut", longest)).m_code, kDone);
    EXPECT_EQ(CountOf(kFloodingAccount), kShare);
    EXPECT_EQ(RowsOf(kMiasAccount), mias);

    // Mia's Einmaleins as she reads it: her game's, untouched by the flood.
    const Served lernstand = ServeAs(kMiasAccount, {"lernstand", "Mia", "2", "10"});
    EXPECT_EQ(lernstand.m_out, "1\t3\t2\t1\t9000\n7\t8\t3\t2\t1\t9000\t6000\n");
}

TEST_F(ScoreKeeperTest, ForgedGameIsRefusedAndChangesNothing)
{
    MakeDatabase();
    ASSERT_EQ(ServeAs(kMiasAccount, kMiasGame).m_code, kDone);
    const std::string beyond = std::to_string(PracticeRules::kMostApplesPerGame + 1);
    const std::string most = std::to_string(PracticeRules::kMostApplesPerGame);
    const std::string half = std::to_string(PracticeRules::kMostApplesPerGame / 2 + 1);
    std::vector<std::string> longestAndOne = LongestGame();
    longestAndOne.push_back("2,3,3,1,0,0,0,0");
    struct SCase
    {
        const char* name;
        std::vector<std::string> facts;
    };
    const SCase cases[] = {
        {"one problem shown once more than a game shows", {"2,7,8," + beyond + ",0,0,0,0"}},
        {"a game's apples on one problem and one on another",
         {"2,7,8," + most + ",0,0,0,0", "0,3,4,1,1,0,700,700"}},
        {"two problems of more than half a game each",
         {"2,7,8," + half + ",0,0,0,0", "2,8,7," + half + ",0,0,0,0"}},
        {"one problem more than the longest game's", longestAndOne},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string before = ReadFile(m_path);
        for (const char* name : {"Mia", "Flut"})
        {
            const Served served = ServeAs(kFloodingAccount, PracticeWords(name, c.facts));
            EXPECT_EQ(served.m_code, kBad);
            EXPECT_EQ(served.m_err, kUsage);
            EXPECT_EQ(served.m_out, "");
        }
        EXPECT_EQ(ReadFile(m_path), before);
    }
}

TEST_F(ScoreKeeperTest, CraftedRowsAreSkippedAndRemovedWithoutACrash)
{
    MakeDatabase();
    ASSERT_EQ(ServeAs(kMiasAccount, kMiasGame).m_code, kDone);
    // What the reading requests answer on Mia's own rows: her Lernstand of every kind and
    // range (the shorter listing and the one with the state) and the record for Üben.
    std::vector<Words> readings;
    for (const char* kind : {"0", "1", "2", "3"})
    {
        for (const char* range : {"10", "20", "99"})
        {
            readings.push_back({"lernstand", "Mia", kind, range});
        }
        readings.push_back({"lernstand", "Mia", kind, "99", "1"});
        readings.push_back({"learning", "Mia", kind});
    }
    std::vector<std::string> answers;
    for (const Words& words : readings)
    {
        const Served served = ServeAs(kMiasAccount, words);
        ASSERT_EQ(served.m_code, kDone) << Shown(words);
        answers.push_back(served.m_out);
    }
    const Rows mias = RowsOf(kMiasAccount);
    const std::string baseline = ReadFile(m_path);

    // Each written straight into the file (1001 is Mia's account): name, kind, lhs, rhs,
    // owner, shown, answered, fell, total_ms, slowest_ms, box, needs, due, learnt, seen,
    // stamp.
    struct SCase
    {
        const char* name;
        const char* row;
    };
    const SCase cases[] = {
        {"the smallest int over -1 (beyond int)",
         "'Mia', 3, 2147483648, -1, 1001, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
        {"the smallest int over -1", "'Mia', 3, -2147483648, -1, 1001, 1, 1, 0, 10, 10, 1, 0, 0, "
                                     "0, 0, 1"},
        {"numbers far beyond int", "'Mia', 0, 4294967299, -4294967295, 1001, 1, 1, 0, 10, 10, 1, "
                                   "0, 0, 0, 0, 1"},
        {"a factor beyond the table", "'Mia', 2, 11, 2, 1001, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
        {"a division with a rest", "'Mia', 3, 7, 2, 1001, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
        {"answered 2^62 times", "'Mia', 2, 5, 5, 1001, 4611686018427387904, 4611686018427387904, "
                                "0, 9223372036854775807, 60000, 1, 0, 0, 0, 0, 1"},
        {"shown beyond a record's bound",
         "'Mia', 2, 6, 6, 1001, 100000001, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1"},
        {"answered and fell more often than shown",
         "'Mia', 2, 6, 7, 1001, 2, 2, 1, 1400, 700, 1, 0, 0, 0, 0, 1"},
        {"a count below zero", "'Mia', 0, 5, 5, 1001, 1, 1, -1, 700, 700, 1, 0, 0, 0, 0, 1"},
        {"an answer time beyond the longest",
         "'Mia', 0, 5, 6, 1001, 1, 1, 0, 60001, 60001, 1, 0, 0, 0, 0, 1"},
        {"a state out of bounds", "'Mia', 2, 7, 7, 1001, 1, 1, 0, 10, 10, 9, 5, -7, 0, 0, 1"},
        {"seen beyond the game's clock",
         "'Mia', 2, 8, 8, 1001, 1, 1, 0, 10, 10, 1, 0, 0, 0, 4294967296, 1"},
        {"a stamp beyond the bound",
         "'Mia', 2, 8, 9, 1001, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 9007199254740993"},
        {"no stamp", "'Mia', 2, 9, 8, 1001, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 0"},
        {"an owner beyond the bound",
         "'Mia', 2, 9, 9, 4294967296, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
        {"an owner below no account", "'Mia', 2, 9, 7, -2, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
        {"another account's row of Mia's problem",
         "'Mia', 2, 7, 8, 1003, 4611686018427387904, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
        {"text for a number", "'Mia', 0, 'drei', 4, 1001, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
        {"text that begins with a number",
         "'Mia', 0, '5 Birnen', 5, 1001, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
        {"a count as text", "'Mia', 0, 4, 4, 1001, '1 Apfel', 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
        {"a number with a fraction", "'Mia', 0, 6.5, 6, 1001, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
        {"a blob for a count", "'Mia', 0, 4, 6, 1001, x'01', 1, 0, 10, 10, 1, 0, 0, 0, 0, 1"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << baseline;
        ASSERT_EQ(Exec(std::string("insert into practice values (") + c.row + ");"), "");
        for (std::size_t i = 0; i < readings.size(); ++i)
        {
            const Served served = ServeAs(kMiasAccount, readings[i]);
            EXPECT_EQ(served.m_code, kDone) << Shown(readings[i]) << served.m_err;
            EXPECT_EQ(served.m_out, answers[i]) << Shown(readings[i]);
        }
        EXPECT_EQ(Query("select count(*) from practice;"), Rows{std::to_string(mias.size())})
            << "the row was not removed";
        EXPECT_EQ(RowsOf(kMiasAccount), mias);
    }
}

TEST_F(ScoreKeeperTest, SumsOfSoundRowsStayExactOrSaturate)
{
    // Every problem of the Einmaleins at the most a record keeps of it, shown 10^8 times and
    // answered each time at the longest answer time; 7 · 8 so from 30 accounts. Naively
    // added, 7 · 8 alone would count 3 * 10^9 showings (beyond int), and the kind's times 6
    // * 10^14 ms.
    MakeDatabase();
    ASSERT_EQ(Serve({"check"}).m_code, kDone);
    ASSERT_EQ(Exec("with recursive n(i) as (select 0 union all select i + 1 from n where i < 99) "
                   "insert into practice select 'Mia', 2, 1 + i / 10, 1 + i % 10, 1001, "
                   "100000000, 100000000, 0, 6000000000000, 60000, 1, 0, 0, 0, 1000, 1 from n; "
                   "with recursive a(o) as (select 1002 union all select o + 1 from a where o < "
                   "1030) insert into practice select 'Mia', 2, 7, 8, o, 100000000, 100000000, "
                   "0, 6000000000000, 60000, 1, 0, 0, 0, 1000, 1 from a;"),
              "");
    // The kind's totals exact; 7 · 8's counts saturate at the bound of a record.
    const Served lernstand = ServeAs(kMiasAccount, {"lernstand", "Mia", "2", "10"});
    ASSERT_EQ(lernstand.m_code, kDone) << lernstand.m_err;
    const std::string out = lernstand.m_out;
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "100\t10000000000\t10000000000\t0\t600000000000000\n");
    EXPECT_NE(out.find("\n7\t8\t100000000\t100000000\t0\t6000000000000\t60000\n"),
              std::string::npos)
        << out;
    const Served learning = ServeAs(kMiasAccount, {"learning", "Mia", "2"});
    EXPECT_NE(learning.m_out.find("\n7\t8\t100000000\t100000000\t0\t"), std::string::npos)
        << learning.m_out;
    // Sound rows are all kept.
    EXPECT_EQ(Query("select count(*) from practice;"), Rows{"129"});
}
} // namespace
