// The practice record of a game, end to end through the game record and a real SQLite file:
// a scripted game (a controlled clock, answers typed, apples let fall on the horses) stores
// exactly what happened; a game left with F2 or Escape keeps its practice, a player without
// a name keeps none; earlier databases gain the table and keep their rows; the table's row
// bound; the Lernstand page's colours on the screen.
#include "GameFixture.h"

#include "app/CFramework.h"
#include "learn/Learning.h"
#include "learn/PracticeRules.h"
#include "media/CTimer.h"
#include "scores/CDBConnection.h"
#include "scores/LernstandText.h"
#include "scores/ScoreTable.h"

#include "DatabaseTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using Rows = std::vector<std::string>;
using Problem = std::tuple<int, int, int>;

// The practice rows of a name as "kind:left:right:shown:answered:fell:total:slowest".
Rows PracticeRows(const std::string& path, const std::string& name)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const Rows rows = SqlColumn(
        db, "select kind || ':' || lhs || ':' || rhs || ':' || shown || ':' || answered || ':' "
            "|| fell || ':' || total_ms || ':' || slowest_ms from practice where name = '" +
                name + "' order by kind, lhs, rhs;");
    sqlite3_close(db);
    return rows;
}

Rows AllPracticeRows(const std::string& path)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const Rows rows = SqlColumn(db, "select count(*) from practice;");
    sqlite3_close(db);
    return rows;
}

// What the test saw happen to each problem, in the stored row's form.
struct Seen
{
    long long m_shown = 0, m_answered = 0, m_fell = 0, m_total = 0, m_slowest = 0;
};

Rows RowsOf(const std::map<Problem, Seen>& seen)
{
    Rows rows;
    for (const auto& [problem, s] : seen)
    {
        rows.push_back(std::to_string(std::get<0>(problem)) + ":" +
                       std::to_string(std::get<1>(problem)) + ":" +
                       std::to_string(std::get<2>(problem)) + ":" + std::to_string(s.m_shown) +
                       ":" + std::to_string(s.m_answered) + ":" + std::to_string(s.m_fell) + ":" +
                       std::to_string(s.m_total) + ":" + std::to_string(s.m_slowest));
    }
    return rows;
}

class PracticeTest : public ClockedGameFixture
{
protected:
    // Lets the spawner make one apple in the next frame and returns it, put at `x`.
    CApple& Spawn(float x)
    {
        m_game.m_spawnTimer = m_game.m_spawnInterval;
        const std::size_t before = m_game.m_apples.size();
        Frames(1);
        EXPECT_EQ(m_game.m_apples.size(), before + 1);
        CApple& apple = m_game.m_apples.back();
        apple.m_x = x;
        apple.m_box.x = static_cast<int>(x);
        ++m_seen[{apple.m_kind, apple.m_left, apple.m_right}].m_shown;
        return apple;
    }

    // Types the result of an apple and submits it; every apple on the screen with that
    // result is struck, each with its own time since it appeared (whole frames of 100 ms).
    void Answer(int result)
    {
        for (const CApple& apple : m_game.m_apples)
        {
            if (apple.m_result == result)
            {
                Seen& s = m_seen[{apple.m_kind, apple.m_left, apple.m_right}];
                const long long ms = std::llround(apple.m_age * 10.0f) * kFrameMs;
                ++s.m_answered;
                s.m_total += ms;
                s.m_slowest = std::max(s.m_slowest, ms);
            }
        }
        ClockedGameFixture::Answer(result);
    }

    void NoteFell(const CApple& apple)
    {
        ++m_seen[{apple.m_kind, apple.m_left, apple.m_right}].m_fell;
    }

    std::map<Problem, Seen> m_seen;
};

TEST_F(PracticeTest, AScriptedGameStoresExactlyWhatHappened)
{
    Type("Anna");
    Press(SDL_SCANCODE_F5);
    ASSERT_EQ(m_game.m_state, GS_PLAYING);
    m_game.m_spawnInterval = 1000.0f; // apples come only when the test lets them
    for (CHorse& horse : m_game.m_horses)
    {
        horse.m_hits = 2; // one more apple fells each
    }

    // Two apples fall on the horses; no answer strikes them, whatever their results.
    CApple& left = Spawn(20.0f);
    left.m_result = -1;
    const CApple leftSeen = left;
    Frames(9);
    CApple& right = Spawn(600.0f);
    right.m_result = -1;
    const CApple rightSeen = right;
    Frames(14);
    Spawn(300.0f); // struck 1.5 s after it appeared
    Frames(14);
    Answer(m_game.m_apples.back().m_result);
    Press(SDL_SCANCODE_F12); // minus from here on
    Spawn(300.0f);           // struck after 7 s: slow
    Frames(69);
    Answer(m_game.m_apples.back().m_result);
    Spawn(400.0f); // still falling when the game ends
    ASSERT_EQ(m_game.m_apples.back().m_kind, PK_MINUS);
    // Both horses' apples land in the same frame range; the game ends on the frame after.
    while (m_game.m_state == GS_PLAYING && s_ticks < 100000)
    {
        Frames(1);
    }
    ASSERT_EQ(m_game.m_state, GS_GAMEOVER);
    NoteFell(leftSeen);
    NoteFell(rightSeen);

    const Rows stored = PracticeRows(m_dbPath, "Anna");
    EXPECT_EQ(stored, RowsOf(m_seen));
    // The times as played: 1.5 s and 7 s (kept only for struck apples).
    long long total = 0;
    for (const auto& entry : m_seen)
    {
        total += entry.second.m_total;
    }
    EXPECT_EQ(total, 8500);
    // Later frames of the game-over screen and F2 store nothing more.
    Frames(3);
    Press(SDL_SCANCODE_F2);
    EXPECT_EQ(PracticeRows(m_dbPath, "Anna"), stored);
}

TEST_F(PracticeTest, LeavingAGameKeepsItsPracticeExceptWithoutAName)
{
    struct SCase
    {
        const char* name;
        SDL_Scancode key; // SDL_SCANCODE_UNKNOWN: both horses fall
        bool kept;
    };
    const SCase cases[] = {
        {"Anna", SDL_SCANCODE_F2, true},      {"Anna", SDL_SCANCODE_ESCAPE, true},
        {"Anna", SDL_SCANCODE_UNKNOWN, true}, {"", SDL_SCANCODE_F2, false},
        {"", SDL_SCANCODE_ESCAPE, false},     {"", SDL_SCANCODE_UNKNOWN, false},
        {"!!!", SDL_SCANCODE_ESCAPE, false}, // sanitised to nothing: "noname"
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " key " + std::to_string(c.key));
        ASSERT_EQ(CDBConnection::Get()->ClearAll(), true);
        m_seen.clear();
        m_game.Reset(false);
        m_game.m_state = GS_START;
        m_game.m_running = true;
        Type(c.name);
        Press(SDL_SCANCODE_F5);
        m_game.m_spawnInterval = 1000.0f;
        Spawn(300.0f);
        Frames(10);
        Answer(m_game.m_apples.back().m_result);
        Spawn(300.0f);
        Frames(2);
        if (c.key == SDL_SCANCODE_UNKNOWN)
        {
            for (CHorse& horse : m_game.m_horses)
            {
                horse.m_hits = 3;
                horse.m_alive = false;
            }
            Frames(1);
            ASSERT_EQ(m_game.m_state, GS_GAMEOVER);
        }
        else
        {
            Press(c.key);
        }
        const std::string name = c.kept ? c.name : "noname";
        EXPECT_EQ(PracticeRows(m_dbPath, name), c.kept ? RowsOf(m_seen) : Rows{});
        EXPECT_EQ(AllPracticeRows(m_dbPath), Rows{std::to_string(c.kept ? m_seen.size() : 0)});
    }
}

TEST_F(PracticeTest, EarlierDatabasesGainTheTableAndKeepTheirRows)
{
    const auto earlierWithoutLog = [](const std::string& path)
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        const int result = sqlite3_exec(db,
                                        "create table scores (id INTEGER PRIMARY KEY, name TEXT, "
                                        "score INTEGER DEFAULT 0); insert into scores (name, "
                                        "score) values ('Olga', 700);",
                                        nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return result == SQLITE_OK;
    };
    for (const bool withLog : {true, false})
    {
        SCOPED_TRACE(withLog ? "write-ahead log" : "rollback journal");
        CDBConnection::Del();
        TempDir folder;
        const std::string path = folder.Path() + "/scores.db";
        ASSERT_TRUE(withLog ? MakeEarlierWriteAheadLogDatabase(path) : earlierWithoutLog(path));
        ASSERT_TRUE(CDBConnection::Get()->Open(path));
        PracticeFact fact;
        fact.m_kind = PK_PLUS;
        fact.m_left = 3;
        fact.m_right = 4;
        fact.m_shown = 1;
        fact.m_answered = 1;
        fact.m_totalMs = fact.m_slowestMs = 1200;
        EXPECT_TRUE(CDBConnection::Get()->StorePractice("Olga", {fact}));
        CDBConnection::Del();

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        EXPECT_EQ(SqlColumn(db, "select name || ':' || score from scores;"), Rows{"Olga:700"});
        EXPECT_EQ(SqlColumn(db, "select name from sqlite_schema order by name;"),
                  (Rows{"practice", "scores"}));
        sqlite3_close(db);
        EXPECT_EQ(PracticeRows(path, "Olga"), Rows{"0:3:4:1:1:0:1200:1200"});
    }
}

TEST_F(PracticeTest, ThePracticeTableKeepsItsBoundByDroppingTheOldestStores)
{
    // Every sum of the largest range for one player, then every sum and every difference
    // for two more: 29403 rows, of which the first player's oldest go.
    const auto all = [](ProblemKind kind)
    {
        std::vector<PracticeFact> facts;
        for (int a = 1; a <= PracticeRules::kLargestRange; ++a)
        {
            for (int b = 1; b <= PracticeRules::kLargestRange; ++b)
            {
                PracticeFact fact;
                fact.m_kind = kind;
                fact.m_left = kind == PK_MINUS ? a + b : a;
                fact.m_right = b;
                fact.m_shown = 1;
                facts.push_back(fact);
            }
        }
        return facts;
    };
    ASSERT_TRUE(CDBConnection::Get()->StorePractice("Anna", all(PK_PLUS)));
    ASSERT_TRUE(CDBConnection::Get()->StorePractice("Bert", all(PK_PLUS)));
    ASSERT_TRUE(CDBConnection::Get()->StorePractice("Cara", all(PK_MINUS)));
    EXPECT_EQ(AllPracticeRows(m_dbPath), Rows{std::to_string(ScoreTable::kPracticeRowLimit)});
    EXPECT_EQ(PracticeRows(m_dbPath, "Anna").size(), 20000u - 2 * 9801u);
    EXPECT_EQ(PracticeRows(m_dbPath, "Bert").size(), 9801u);
    EXPECT_EQ(PracticeRows(m_dbPath, "Cara").size(), 9801u);
}

TEST_F(PracticeTest, ImpossiblePracticeIsRefusedWhole)
{
    PracticeFact good;
    good.m_left = 2;
    good.m_right = 3;
    good.m_shown = 1;
    PracticeFact bad = good;
    bad.m_answered = 2; // struck more often than it appeared
    bool stored = true;
    EXPECT_EQ(CapturedStderrOf(
                  [&] {
                      stored = CDBConnection::Get()->StorePractice("Anna", {good, bad});
                  }),
              Report("practice that no game can have made", "Kann Lernstand nicht schreiben"));
    EXPECT_FALSE(stored);
    EXPECT_EQ(AllPracticeRows(m_dbPath), Rows{"0"});
}
} // namespace

namespace
{
TEST(LernstandText, ColourRuleAndSummary)
{
    struct SCase
    {
        long long m_shown, m_answered, m_fell, m_slowest;
        Learning::EMastery m_mastery;
    };
    using Learning::EMastery;
    const SCase cases[] = {
        {0, 0, 0, 0, Learning::MASTERY_NOT_MET},
        {3, 3, 0, Learning::kQuickMs, Learning::MASTERY_QUICK},
        {4, 3, 0, 1000, Learning::MASTERY_QUICK}, // one still falling when the game was left
        {3, 3, 0, Learning::kQuickMs + 1, Learning::MASTERY_SLOW},
        {3, 2, 1, 1000, Learning::MASTERY_SLOW},
        {2, 1, 1, 1000, Learning::MASTERY_PRACTISE},
        {1, 0, 0, 0, Learning::MASTERY_PRACTISE}, // never answered
        {1, 0, 1, 0, Learning::MASTERY_PRACTISE},
    };
    for (const SCase& c : cases)
    {
        PracticeFact fact;
        fact.m_shown = c.m_shown;
        fact.m_answered = c.m_answered;
        fact.m_fell = c.m_fell;
        fact.m_slowestMs = c.m_slowest;
        EXPECT_EQ(Learning::MasteryOf(fact), c.m_mastery)
            << c.m_shown << " " << c.m_answered << " " << c.m_fell << " " << c.m_slowest;
    }

    PracticeTotals totals;
    EXPECT_EQ(LernstandText::Summary(PK_TIMES, totals), "Mal: noch keine Aufgaben ge\xfc"
                                                        "bt");
    totals.m_facts = 64;
    totals.m_shown = 100;
    totals.m_answered = 94; // 9.4 of 10
    totals.m_totalMs = 94 * 3150;
    EXPECT_EQ(LernstandText::Summary(PK_TIMES, totals),
              "Mal: 64 Aufgaben ge\xfc"
              "bt, 9 von 10 richtig, im Mittel 3,2 Sekunden");
    totals.m_facts = 1;
    totals.m_shown = 2;
    totals.m_answered = 0;
    EXPECT_EQ(LernstandText::Summary(PK_DIVIDE, totals), "Geteilt: 1 Aufgabe ge\xfc"
                                                         "bt, 0 von 10 richtig");
}
} // namespace
