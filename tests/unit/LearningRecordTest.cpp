// The learning record in a real SQLite file through the game's own connection: a problem
// missed and then answered quickly turns green, and this week's count grows; a database of
// the previous version gains the state from its counts and keeps every sound row; rows that
// no game can have made, written by someone else into the shared file, are skipped without
// a crash.
#include "GameFixture.h"

#include "DatabaseTestSupport.h"

#include "learn/Learning.h"
#include "scores/CDBConnection.h"
#include "scores/LernstandText.h"
#include "scores/ScoreTable.h"

#include <climits>
#include <string>
#include <vector>

namespace
{
using Rows = std::vector<std::string>;

class LearningRecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_folder.Path() + "/scores.db";
        CDBConnection::Del();
    }
    void TearDown() override { CDBConnection::Del(); }

    bool Open() { return CDBConnection::Get()->Open(m_path); }

    std::string Exec(const std::string& sql) { return ExecSql(m_path, sql); }

    // The record's only listed fact of a kind, by its table numbers within 10.
    PracticeFact Listed(const char* name, ProblemKind kind, PracticeTotals& totals)
    {
        EXPECT_TRUE(CDBConnection::Get()->GetPractice(name, kind, 10, totals, 1));
        EXPECT_EQ(totals.m_listed.size(), 1u);
        return totals.m_listed.empty() ? PracticeFact() : totals.m_listed[0];
    }

    TempDir m_folder;
    std::string m_path;
};

PracticeFact Game(int left, int right, const char* outcomes, long long totalMs)
{
    PracticeFact fact;
    fact.m_kind = PK_TIMES;
    fact.m_left = left;
    fact.m_right = right;
    fact.m_outcomes = outcomes;
    for (const char* outcome = outcomes; *outcome != '\0'; ++outcome)
    {
        ++fact.m_shown;
        fact.m_answered += *outcome == Learning::kMissed ? 0 : 1;
        fact.m_fell += *outcome == Learning::kMissed ? 1 : 0;
    }
    fact.m_totalMs = totalMs;
    fact.m_slowestMs = fact.m_answered > 0 ? totalMs / fact.m_answered : 0;
    return fact;
}

TEST_F(LearningRecordTest, AMissedProblemAnsweredQuicklySinceTurnsGreen)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(CDBConnection::Get()->StorePractice("Mia", {Game(7, 8, "qqqm", 6000)}));
    PracticeTotals totals;
    EXPECT_EQ(Learning::MasteryOf(Listed("Mia", PK_TIMES, totals)), Learning::MASTERY_PRACTISE);
    EXPECT_EQ(totals.m_learntSince, 0);

    ASSERT_TRUE(CDBConnection::Get()->StorePractice("Mia", {Game(7, 8, "q", 2000)}));
    EXPECT_EQ(Learning::MasteryOf(Listed("Mia", PK_TIMES, totals)), Learning::MASTERY_SLOW);
    ASSERT_TRUE(CDBConnection::Get()->StorePractice("Mia", {Game(7, 8, "q", 2000)}));
    const PracticeFact fact = Listed("Mia", PK_TIMES, totals);
    EXPECT_EQ(Learning::MasteryOf(fact), Learning::MASTERY_QUICK);
    EXPECT_EQ(totals.m_learntSince, 1);
    // The counts stay what they always were: they never forget.
    EXPECT_EQ(fact.m_shown, 6);
    EXPECT_EQ(fact.m_answered, 5);
    EXPECT_EQ(fact.m_fell, 1);
    EXPECT_EQ(LernstandText::Summary(PK_TIMES, totals),
              "Mal: 1 Aufgabe ge\xfc"
              "bt, 8 von 10 richtig, im Mittel 2,0 Sekunden");
}

TEST_F(LearningRecordTest, ADatabaseOfThePreviousVersionGainsTheState)
{
    ASSERT_EQ(Exec("create table scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER "
                   "DEFAULT 0); insert into scores (name, score) values ('Olga', 700); " +
                   std::string(ScoreTable::kEarlierPractice) +
                   "; insert into practice values ('Olga', 2, 7, 8, 3, 1, 2, 4000, 4000, 4), "
                   "('Olga', 2, 3, 4, 2, 2, 0, 3000, 2000, 5), ('Olga', 2, 5, 5, 2, 2, 0, 14000, "
                   "8000, 5), ('Olga', 2, 6, 6, 1, 5, 0, 0, 0, 6);"),
              "");
    ASSERT_TRUE(Open());
    std::vector<PracticeFact> record;
    ASSERT_TRUE(CDBConnection::Get()->GetLearning("Olga", PK_TIMES, record));
    // 6 · 6, answered more often than shown, is no game's: it goes. The others keep their
    // counts and take the colour their counts had.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0].m_left, 3);
    EXPECT_EQ(Learning::MasteryOf(record[0]), Learning::MASTERY_QUICK);
    EXPECT_EQ(record[1].m_left, 5);
    EXPECT_EQ(Learning::MasteryOf(record[1]), Learning::MASTERY_SLOW);
    EXPECT_EQ(record[2].m_left, 7);
    EXPECT_EQ(record[2].m_shown, 3);
    EXPECT_EQ(Learning::MasteryOf(record[2]), Learning::MASTERY_PRACTISE);
    CDBConnection::Del();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(SqlColumn(db, "select name || ':' || score from scores;"), Rows{"Olga:700"});
    EXPECT_EQ(SqlColumn(db, "select count(*) || ':' || min(owner) || ':' || max(owner) from "
                            "practice;"),
              Rows{"3:-1:-1"});
    sqlite3_close(db);
}

TEST_F(LearningRecordTest, RowsNoGameCanHaveMadeAreSkippedWithoutACrash)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(CDBConnection::Get()->StorePractice("Mia", {Game(3, 4, "q", 1500)}));
    CDBConnection::Del();
    // Each written straight into the shared file, as any player of a Windows computer or of
    // the browser could: name, kind, lhs, rhs, owner, shown, answered, fell, total_ms,
    // slowest_ms, box, needs, due, learnt, seen, stamp.
    const char* crafted[] = {
        "'Mia', 3, 2147483648, -1, -1, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1",
        "'Mia', 3, 6, 0, -1, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1",
        ("'Mia', 2, 5, 5, -1, 4611686018427387904, 4611686018427387904, 0, "
         "9223372036854775807, 60000, 1, 0, 0, 0, 0, 1"),
        "'Mia', 2, 6, 6, -1, 9223372036854775807, 1, 1, 10, 10, 1, 0, 0, 0, 0, 1",
        "'Mia', 2, 7, 7, -1, 1, 1, 0, 10, 10, 9, 5, -7, 0, 0, 1",
        "'Mia', 2, 8, 8, -1, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 9223372036854775807",
        "'Mia', 2, 9, 9, 4294967296, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1",
        "'Mia', 9, 1, 1, -1, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1",
        "'Mia', 0, 'drei', 4, -1, 1, 1, 0, 10, 10, 1, 0, 0, 0, 0, 1",
    };
    for (const char* row : crafted)
    {
        EXPECT_EQ(Exec(std::string("insert into practice values (") + row + ");"), "") << row;
    }
    ASSERT_TRUE(Open());
    for (const ProblemKind kind : {PK_PLUS, PK_MINUS, PK_TIMES, PK_DIVIDE})
    {
        for (const int range : {10, 20, 99})
        {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(range));
            PracticeTotals totals;
            ASSERT_TRUE(CDBConnection::Get()->GetPractice("Mia", kind, range, totals, 1));
            EXPECT_EQ(totals.m_facts, kind == PK_TIMES ? 1 : 0);
            EXPECT_FALSE(LernstandText::Summary(kind, totals).empty());
            std::vector<PracticeFact> record;
            ASSERT_TRUE(CDBConnection::Get()->GetLearning("Mia", kind, record));
            EXPECT_EQ(record.size(), kind == PK_TIMES ? 1u : 0u);
        }
    }
    // Storing the name's practice again replaces nothing of the crafted rows but its own
    // problems', and the row it writes is sound.
    ASSERT_TRUE(CDBConnection::Get()->StorePractice("Mia", {Game(5, 5, "q", 1000)}));
    PracticeTotals totals;
    ASSERT_TRUE(CDBConnection::Get()->GetPractice("Mia", PK_TIMES, 10, totals, 1));
    EXPECT_EQ(totals.m_facts, 2);
    EXPECT_EQ(totals.m_shown, 2);
}
} // namespace
