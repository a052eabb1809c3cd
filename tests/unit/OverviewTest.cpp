// The overview of every child's practice record in a real SQLite file, through the game's own
// connection and PracticeTable::ReadOverview: the rows of several accounts for one problem
// count once with the state of the one seen last, each kind's problems counted by colour,
// the most recently practised first; rows no game can make and names no game can store are
// skipped; the listing keeps its bound however many names the table holds; a file that is
// not a database is reported with the overview's reason.
#include "GameFixture.h"

#include "DatabaseTestSupport.h"

#include "scores/CDBConnection.h"
#include "scores/PracticeTable.h"
#include "scores/ScoreTable.h"
#include "scores/ScoreText.h"

#include <fstream>
#include <string>
#include <vector>

namespace
{
using Rows = std::vector<std::string>;

// A row of the overview as "name@seen green/yellow/red ..." for Plus, Minus, Mal, Geteilt.
std::string Text(const OverviewRow& row)
{
    std::string text = row.m_name + "@" + std::to_string(row.m_seen);
    for (const MasteryCounts& counts : row.m_kinds)
    {
        text += " " + std::to_string(counts.m_quick) + "/" + std::to_string(counts.m_slow) + "/" +
                std::to_string(counts.m_practise);
    }
    return text;
}

Rows Texts(const std::vector<OverviewRow>& rows)
{
    Rows texts;
    for (const OverviewRow& row : rows)
    {
        texts.push_back(Text(row));
    }
    return texts;
}

// A practice row's values after its name: kind, lhs, rhs, owner, then shown, answered, fell,
// times, a state of the colour (box, needs), seen and stamp.
std::string Values(const std::string& name, const std::string& problem, const char* colour,
                   long long seen)
{
    const std::string state = std::string(colour) == "green"    ? "3, 0"
                              : std::string(colour) == "yellow" ? "1, 0"
                                                                : "0, 2";
    return "(" + name + ", " + problem + ", 2, 1, 1, 1000, 1000, " + state + ", 0, 0, " +
           std::to_string(seen) + ", 1)";
}

class OverviewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_folder.Path() + "/scores.db";
        CDBConnection::Del();
        ASSERT_TRUE(CDBConnection::Get()->Open(m_path));
    }
    void TearDown() override { CDBConnection::Del(); }

    std::string Exec(const std::string& sql) { return ExecSql(m_path, sql); }

    Rows Overview()
    {
        std::vector<OverviewRow> rows;
        EXPECT_EQ(CapturedStderrOf([&] { EXPECT_TRUE(CDBConnection::Get()->GetOverview(rows)); }),
                  "");
        return Texts(rows);
    }

    TempDir m_folder;
    std::string m_path;
};

TEST_F(OverviewTest, EachNamesProblemsAreCountedOnceByColourMostRecentFirst)
{
    EXPECT_EQ(Overview(), Rows{});
    const std::string rows[] = {
        // Mia's 7 · 8 from two accounts: red at first, green for the account that stored it
        // later; one problem, green.
        Values("'Mia'", "2, 7, 8, -1", "red", 1000),
        Values("'Mia'", "2, 7, 8, 1000", "green", 5000),
        Values("'Mia'", "2, 3, 4, -1", "green", 2000),
        Values("'Mia'", "0, 3, 4, 1000", "yellow", 3000),
        Values("'Mia'", "1, 12, 5, 1000", "red", 3000),
        Values("'Mia'", "3, 56, 8, -1", "red", 3000),
        Values("'Mia'", "3, 54, 9, -1", "yellow", 3000),
        // A row no game can make (answered more often than shown): skipped, and its later
        // time does not count.
        "('Mia', 1, 9, 4, -1, 1, 2, 0, 1000, 1000, 3, 0, 0, 0, 9000, 1)",
        // Bert practised at the same second as Mia: the names' order then.
        Values("'Bert'", "0, 1, 1, -1", "green", 5000),
        // Dora's time is unknown: last.
        Values("'Dora'", "2, 10, 10, -1", "yellow", 0),
        // Cara has nothing but a row no game can make; the others have names no game stores:
        // a blob, a NUL inside, one longer than any sanitised name.
        "('Cara', 2, 11, 11, -1, 1, 1, 0, 1000, 1000, 3, 0, 0, 0, 8000, 1)",
        Values("x'456d6d61'", "2, 2, 2, -1", "green", 8000),
        Values("'Emma' || char(0) || 'x'", "2, 2, 2, -1", "green", 8000),
        Values("'" + std::string(ScoreText::kLongestTypedName + 1, 'a') + "'", "2, 2, 2, -1",
               "green", 8000),
        Values("'" + std::string(ScoreText::kLongestTypedName, 'z') + "'", "2, 2, 2, -1", "red",
               10),
    };
    for (const std::string& row : rows)
    {
        ASSERT_EQ(Exec("insert into practice values " + row + ";"), "") << row;
    }
    const std::string longest = std::string(ScoreText::kLongestTypedName, 'z');
    EXPECT_EQ(Overview(),
              (Rows{"Bert@5000 1/0/0 0/0/0 0/0/0 0/0/0", "Mia@5000 0/1/0 0/0/1 2/0/0 0/1/1",
                    longest + "@10 0/0/0 0/0/0 0/0/1 0/0/0", "Dora@0 0/0/0 0/0/0 0/1/0 0/0/0"}));
}

TEST_F(OverviewTest, ListingKeepsItsBoundWithTheMostRecentNames)
{
    // 250 names, Kind1 practised at second 1 to Kind250 at 250, in an order unlike their
    // times (by name, Kind1, Kind10, Kind100, ...).
    ASSERT_EQ(Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 250) "
                   "insert into practice select 'Kind' || i, 2, 3, 4, -1, 1, 1, 0, 1000, 1000, 3, "
                   "0, 0, 0, i, 1 from n;"),
              "");
    const Rows all = Overview();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(ScoreTable::kMostOverviewNames));
    EXPECT_EQ(all.front(), "Kind250@250 0/0/0 0/0/0 1/0/0 0/0/0");
    EXPECT_EQ(all.back(), "Kind51@51 0/0/0 0/0/0 1/0/0 0/0/0");

    // A few asked for: the same first few, whenever the listing drops what is beyond.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const int most : {1, 3, 7})
    {
        std::vector<OverviewRow> rows;
        EXPECT_TRUE(PracticeTable::ReadOverview(db, most, rows));
        EXPECT_EQ(Texts(rows), Rows(all.begin(), all.begin() + most)) << most;
    }
    std::vector<OverviewRow> none{OverviewRow()};
    EXPECT_TRUE(PracticeTable::ReadOverview(db, 0, none));
    EXPECT_TRUE(none.empty());
    sqlite3_close(db);
}

TEST_F(OverviewTest, FileThatIsNoDatabaseIsReportedWithTheOverviewsReason)
{
    CDBConnection::Del();
    std::ofstream(m_path, std::ios::trunc) << "Dies ist keine Datenbank, sondern ein Brief.\n";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(CDBConnection::Get()->Open(m_path));
    testing::internal::GetCapturedStderr();
    std::vector<OverviewRow> rows{OverviewRow()};
    bool read = true;
    EXPECT_EQ(CapturedStderrOf([&] { read = CDBConnection::Get()->GetOverview(rows); }),
              Report("file is not a database", "Kann \xdc"
                                               "bersicht nicht lesen"));
    EXPECT_FALSE(read);
    EXPECT_TRUE(rows.empty());
}
} // namespace
