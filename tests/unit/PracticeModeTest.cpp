// Üben through the game record, on SDL's dummy drivers with a real score database: F8 and
// its need of a name; an Üben game's problems taken from the name's record (a missed one back
// first), its pace instead of the fixed speed-up, the answer shown after a miss, and its end
// (no highscore, the practice kept, what was learnt named); and the honest answer time of
// two apples answered one after the other, in every game.
#include "GameFixture.h"

#include "DatabaseTestSupport.h"

#include "learn/Learning.h"
#include "media/CTimer.h"
#include "scores/CDBConnection.h"

#include <set>
#include <string>
#include <vector>

namespace
{
class PracticeModeTest : public ClockedGameFixture
{
protected:
    // Fells both horses; the next frame ends the game.
    void FellBothHorses()
    {
        for (CHorse& horse : m_game.m_horses)
        {
            horse.m_hits = 3;
            horse.m_alive = false;
        }
    }

    // The practice rows of a name as "kind:left:right:shown:answered:fell:total".
    std::vector<std::string> PracticeRows(const std::string& name) const
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const std::vector<std::string> rows = SqlColumn(
            db, "select kind || ':' || lhs || ':' || rhs || ':' || shown || ':' || answered || "
                "':' || fell || ':' || total_ms from practice where name = '" +
                    name + "' order by kind, lhs, rhs;");
        sqlite3_close(db);
        return rows;
    }
};

TEST_F(PracticeModeTest, F8NeedsANameAndSwitchesOnlyOnTheStartPage)
{
    Press(SDL_SCANCODE_F8);
    EXPECT_FALSE(m_game.m_practiceMode);
    EXPECT_GT(m_game.m_noticeTimer, 0.0f) << "the start page says a name is needed first";
    Frames(1);
    ASSERT_NE(m_game.m_choiceText[1], nullptr);

    Type("Mia");
    Frames(1);
    EXPECT_EQ(m_game.m_noticeTimer, 0.0f) << "a name ends the notice";
    Press(SDL_SCANCODE_F8);
    EXPECT_TRUE(m_game.m_practiceMode);
    Press(SDL_SCANCODE_F8);
    EXPECT_FALSE(m_game.m_practiceMode);
    Press(SDL_SCANCODE_F8);
    ASSERT_TRUE(m_game.m_practiceMode);

    Press(SDL_SCANCODE_F5);
    EXPECT_TRUE(m_game.m_practising);
    Press(SDL_SCANCODE_F8); // not on the play screen
    EXPECT_TRUE(m_game.m_practiceMode);
    // Üben stays on for the next games; switched off, a game is a normal one, with the
    // fixed speed-up.
    Press(SDL_SCANCODE_F2);
    EXPECT_TRUE(m_game.m_practiceMode);
    Type("Ole");
    Press(SDL_SCANCODE_F8);
    Press(SDL_SCANCODE_F5);
    EXPECT_FALSE(m_game.m_practising);
    m_game.m_difficultyTimer = 89.95f;
    Frames(1);
    EXPECT_EQ(m_game.m_spawnInterval, CGame::kStartSpawnInterval - 0.5f);
}

TEST_F(PracticeModeTest, AnUebenGameTakesItsProblemsAndPaceFromTheRecord)
{
    // Mia's record of the Einmaleins: every problem answered quickly twice, but 7 · 8 fell
    // on a horse.
    std::vector<PracticeFact> record;
    for (int a = 1; a <= 10; ++a)
    {
        for (int b = 1; b <= 10; ++b)
        {
            PracticeFact fact;
            fact.m_kind = PK_TIMES;
            fact.m_left = a;
            fact.m_right = b;
            const bool missed = a == 7 && b == 8;
            fact.m_outcomes = missed ? "qqm" : "qq";
            fact.m_shown = missed ? 3 : 2;
            fact.m_answered = 2;
            fact.m_fell = missed ? 1 : 0;
            fact.m_totalMs = 4000;
            fact.m_slowestMs = 2000;
            record.push_back(fact);
        }
    }
    ASSERT_TRUE(CDBConnection::Get()->StorePractice("Mia", record));

    Type("Mia");
    Press(SDL_SCANCODE_F7);
    Press(SDL_SCANCODE_F11);
    Press(SDL_SCANCODE_F8);
    Press(SDL_SCANCODE_F5);
    ASSERT_TRUE(m_game.m_practising);
    std::vector<Problem> problems;
    for (int apple = 0; apple < CFactPicker::kReturnWithin; ++apple)
    {
        m_game.m_spawnTimer = m_game.m_spawnInterval;
        Frames(1);
        problems.push_back(m_game.m_apples.back().GetProblem());
    }
    EXPECT_NE(std::find(problems.begin(), problems.end(), Problem{PK_TIMES, 7, 8}), problems.end())
        << "the missed problem comes back within five apples";
    for (const Problem& problem : problems)
    {
        EXPECT_EQ(problem.m_kind, PK_TIMES);
    }

    // No fixed speed-up: the interval follows the apples struck and missed.
    const float interval = m_game.m_spawnInterval;
    m_game.m_difficultyTimer = 89.95f;
    Frames(1);
    EXPECT_EQ(m_game.m_spawnInterval, interval);
    Answer(m_game.m_apples.front().m_result);
    EXPECT_LT(m_game.m_spawnInterval, interval) << "an apple struck: a little faster";
}

TEST_F(PracticeModeTest, AMissShowsTheAnswerForTwoSecondsAndTheEndNamesWhatWasLearnt)
{
    Type("Mia");
    Press(SDL_SCANCODE_F8);
    Press(SDL_SCANCODE_F5);
    ASSERT_TRUE(m_game.m_practising);
    m_game.m_spawnInterval = 1000.0f; // apples come only when the test lets them

    // A new problem, missed on a horse: its answer shows, large, while the game goes on.
    m_game.m_spawnTimer = m_game.m_spawnInterval;
    Frames(1);
    CApple& apple = m_game.m_apples.back();
    apple.m_x = 20.0f;
    apple.m_box.x = 20;
    const Problem missed = apple.GetProblem();
    while (!m_game.m_apples.empty() && s_ticks < 60000)
    {
        Frames(1);
    }
    ASSERT_NE(m_game.m_lessonText, nullptr);
    EXPECT_EQ(m_game.m_state, GS_PLAYING);
    // The answer's box stands over the play screen: its dark colour at the middle's top.
    const Uint32 box = ScreenPixel(400, 190 - m_game.m_lessonText->h / 2 + 2);
    EXPECT_LT(((box >> 16) & 0xFF) + ((box >> 8) & 0xFF) + (box & 0xFF), 3u * 90u);
    Frames(21);
    EXPECT_EQ(m_game.m_lessonText, nullptr) << "gone after about two seconds";

    // It comes back, and two quick answers catch it up.
    for (int round = 0; round < 2; ++round)
    {
        m_game.m_spawnTimer = m_game.m_spawnInterval;
        int apples = 0;
        while (apples < CFactPicker::kReturnWithin &&
               (m_game.m_apples.empty() || m_game.m_apples.back().GetProblem() != missed))
        {
            m_game.m_spawnTimer = m_game.m_spawnInterval;
            Frames(1);
            ++apples;
        }
        ASSERT_EQ(m_game.m_apples.back().GetProblem(), missed) << "round " << round;
        Frames(5);
        Answer(m_game.m_apples.back().m_result);
        ClearApples(m_game.m_apples);
    }

    FellBothHorses();
    Frames(2);
    ASSERT_EQ(m_game.m_state, GS_GAMEOVER);
    EXPECT_TRUE(StoredRows().empty()) << "an Üben game does not enter the highscore table";
    EXPECT_FALSE(PracticeRows("Mia").empty());
    ASSERT_NE(m_game.m_learntText[1], nullptr);
    EXPECT_EQ(m_game.m_picker.Learnt(), std::vector<Problem>{missed});
    // The box of what was learnt, with its yellow frame.
    EXPECT_EQ(ScreenPixel(111, 263), 0xffd23fu);
}

TEST_F(PracticeModeTest, AnAnswerCountsTheTimeSinceTheAnswerBefore)
{
    Type("Anna");
    Press(SDL_SCANCODE_F5);
    m_game.m_spawnInterval = 1000.0f;
    m_game.m_spawnTimer = m_game.m_spawnInterval;
    Frames(1);
    const int first = m_game.m_apples.back().m_result;
    Frames(9); // one second
    m_game.m_spawnTimer = m_game.m_spawnInterval;
    Frames(1);
    ASSERT_EQ(m_game.m_apples.size(), 2u);
    // The two are struck by two answers even where their problems share a result.
    CApple& later = m_game.m_apples.back();
    later.m_result = later.m_result == first ? first + 100 : later.m_result;
    const int second = later.m_result;
    Frames(39); // the first apple is 5 s old
    Answer(first);
    Frames(20); // the second is 6 s old, and the answer before came 2 s ago
    Answer(second);
    FellBothHorses();
    Frames(2);
    long long total = 0;
    for (const std::string& row : PracticeRows("Anna"))
    {
        total += std::stoll(row.substr(row.rfind(':') + 1));
    }
    EXPECT_EQ(total, 5000 + 2000) << "not 5000 + 6000: the second apple's time runs from the "
                                     "first answer";
}

TEST_F(PracticeModeTest, AGameEndedWhileAnotherWriterHoldsTheDatabaseIsStoredLater)
{
    Type("Anna");
    Press(SDL_SCANCODE_F5);
    m_game.m_spawnInterval = 1000.0f;
    m_game.m_spawnTimer = m_game.m_spawnInterval;
    Frames(5);
    Answer(m_game.m_apples.back().m_result);
    m_game.m_score = 700;
    // Another program holds the database's write lock for longer than the game waits.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
    FellBothHorses();
    const std::string reports = CapturedStderrOf([&] { Frames(2); });
    EXPECT_EQ(reports, Report("database is locked", "Kann Highscore nicht schreiben"));
    ASSERT_EQ(m_game.m_state, GS_GAMEOVER);
    ASSERT_EQ(m_game.m_pending.size(), 1u);
    sqlite3_exec(holder, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    // On the way back to the start page the game lands, score and practice, and the start
    // page's notice goes.
    Press(SDL_SCANCODE_F2);
    EXPECT_TRUE(m_game.m_pending.empty());
    EXPECT_EQ(StoredRows(), std::vector<std::string>{"Anna:700"});
    EXPECT_EQ(PracticeRows("Anna").size(), 1u);
}
} // namespace
