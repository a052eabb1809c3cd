// Spawning apples and the speed-up: the spawn timer after Init and after Reset, the
// threshold and long frames, where new apples start, the number range and kind read at
// every spawn (F7 and F12 in every order), and the interval's steps down to 0.5 seconds.
#include "GameFixture.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class SpawningTest : public GameFixture
{
protected:
    // One play frame's worth of the screen state, with the frame time given.
    void PlayFrame(float seconds)
    {
        SetElapsed(seconds);
        m_game.DrawScreenState();
    }
};

TEST_F(SpawningTest, FirstPlayFrameAfterInitMakesAnAppleAtOnce)
{
    EXPECT_FLOAT_EQ(m_game.m_spawnTimer, 10.5f);
    EXPECT_FLOAT_EQ(m_game.m_spawnInterval, 3.5f);
    m_game.StartPlaying();
    PlayFrame(0.0f);
    ASSERT_EQ(m_game.m_apples.size(), 1u);
    EXPECT_FLOAT_EQ(m_game.m_spawnTimer, 0.0f);
}

TEST_F(SpawningTest, AfterResetTheFirstAppleComesAfterThreeAndAHalfSeconds)
{
    for (const bool playAgain : {true, false})
    {
        m_game.m_spawnTimer = 10.5f;
        m_game.m_spawnInterval = 1.0f;
        PlaceApple(100.0f, 100.0f, 3);
        m_game.Reset(playAgain);
        m_game.StartPlaying();
        EXPECT_TRUE(m_game.m_apples.empty());
        EXPECT_FLOAT_EQ(m_game.m_spawnInterval, 3.5f);

        PlayFrame(1.75f);
        PlayFrame(1.5f);
        EXPECT_TRUE(m_game.m_apples.empty()) << "after 3.25 s, playAgain " << playAgain;
        PlayFrame(0.25f);
        EXPECT_EQ(m_game.m_apples.size(), 1u) << "after 3.5 s, playAgain " << playAgain;
    }
}

TEST_F(SpawningTest, TimerReachingTheIntervalSpawnsAndBelowDoesNot)
{
    m_game.m_spawnTimer = 3.0f;
    SetElapsed(0.4999f);
    m_game.SpawnApples();
    EXPECT_TRUE(m_game.m_apples.empty());
    EXPECT_FLOAT_EQ(m_game.m_spawnTimer, 3.4999f);

    m_game.m_spawnTimer = 3.0f;
    SetElapsed(0.5f);
    m_game.SpawnApples();
    EXPECT_EQ(m_game.m_apples.size(), 1u);
    EXPECT_FLOAT_EQ(m_game.m_spawnTimer, 0.0f);
}

TEST_F(SpawningTest, TenSecondFrameMakesExactlyOneAppleAndDropsTheRest)
{
    m_game.m_spawnTimer = 0.0f;
    SetElapsed(10.0f);
    m_game.SpawnApples();
    EXPECT_EQ(m_game.m_apples.size(), 1u);
    EXPECT_FLOAT_EQ(m_game.m_spawnTimer, 0.0f);
    // The next short frame makes none.
    SetElapsed(0.1f);
    m_game.SpawnApples();
    EXPECT_EQ(m_game.m_apples.size(), 1u);
}

TEST_F(SpawningTest, NewApplesStartOnWholeColumnsFrom0To735AtMinus60)
{
    SetElapsed(3.5f);
    float lowest = 1000.0f;
    float highest = -1000.0f;
    for (int n = 0; n < 2000; ++n)
    {
        // Within one second of calendar time the game's own reseeding can run into a short
        // cycle; seeding before each spawn gives every draw its own generator state.
        std::srand(static_cast<unsigned>(n) * 7919u + 1u);
        m_game.SpawnApples();
        const CApple& apple = m_game.m_apples.back();
        ASSERT_GE(apple.m_x, 0.0f);
        ASSERT_LE(apple.m_x, 735.0f);
        ASSERT_EQ(apple.m_x, static_cast<float>(static_cast<int>(apple.m_x)));
        ASSERT_FLOAT_EQ(apple.m_y, -60.0f);
        ASSERT_EQ(apple.m_box.y, -60);
        ASSERT_TRUE(apple.m_active);
        lowest = std::min(lowest, apple.m_x);
        highest = std::max(highest, apple.m_x);
    }
    EXPECT_EQ(m_game.m_apples.size(), 2000u);
    // The starts spread over the whole width.
    EXPECT_LE(lowest, 20.0f);
    EXPECT_GE(highest, 715.0f);
}

TEST_F(SpawningTest, RangeAndKindAreReadAtEachSpawn)
{
    SetElapsed(3.5f);
    m_game.SpawnApples();
    Press(SDL_SCANCODE_F11);
    m_game.SpawnApples();
    Press(SDL_SCANCODE_F12);
    m_game.SpawnApples();
    Press(SDL_SCANCODE_F10);
    m_game.SpawnApples();
    Press(SDL_SCANCODE_F12);
    Press(SDL_SCANCODE_F9);
    m_game.SpawnApples();

    const std::vector<std::pair<int, bool>> expected{
        {10, true}, {99, true}, {99, false}, {20, false}, {10, true}};
    ASSERT_EQ(m_game.m_apples.size(), expected.size());
    auto it = m_game.m_apples.begin();
    for (size_t i = 0; i < expected.size(); ++i, ++it)
    {
        EXPECT_EQ(it->m_range, expected[i].first) << "apple " << i;
        EXPECT_EQ(it->m_addition, expected[i].second) << "apple " << i;
        EXPECT_NE(it->m_problem.find(expected[i].second ? '+' : '-'), std::string::npos)
            << it->m_problem;
    }
}

struct KindStep
{
    SDL_Scancode key;
    ProblemKind kind; // of the apples made after the press
    const char* name;
    char sign;
};

// F7 and F12 from each of the four kinds: F7 goes into multiplication and then between it
// and division, F12 between addition and subtraction and from either Einmaleins kind back
// to addition. Each press holds for the apples made after it, in every number range.
TEST_F(SpawningTest, F7AndF12InEveryOrderSetTheKindOfTheNextApples)
{
    const KindStep steps[] = {
        {SDL_SCANCODE_F7, PK_TIMES, "mal", '\xB7'},   {SDL_SCANCODE_F7, PK_DIVIDE, "geteilt", ':'},
        {SDL_SCANCODE_F7, PK_TIMES, "mal", '\xB7'},   {SDL_SCANCODE_F12, PK_PLUS, "plus", '+'},
        {SDL_SCANCODE_F12, PK_MINUS, "minus", '-'},   {SDL_SCANCODE_F12, PK_PLUS, "plus", '+'},
        {SDL_SCANCODE_F12, PK_MINUS, "minus", '-'},   {SDL_SCANCODE_F7, PK_TIMES, "mal", '\xB7'},
        {SDL_SCANCODE_F7, PK_DIVIDE, "geteilt", ':'}, {SDL_SCANCODE_F12, PK_PLUS, "plus", '+'},
    };
    const SDL_Scancode ranges[] = {SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_F11};
    EXPECT_STREQ(m_game.ModeName(), "plus");
    SetElapsed(3.5f);
    int n = 0;
    for (const KindStep& step : steps)
    {
        Press(step.key);
        Press(ranges[n % 3]); // the range keys leave the kind alone
        ++n;
        EXPECT_STREQ(m_game.ModeName(), step.name) << "press " << n;
        EXPECT_EQ(m_game.CurrentKind(), step.kind) << "press " << n;
        // Only F12 moves the flag of plus and minus, so it means what it always meant.
        if (step.kind == PK_PLUS || step.kind == PK_MINUS)
        {
            EXPECT_EQ(m_game.m_additionMode, step.kind == PK_PLUS) << "press " << n;
        }
        for (int apple = 0; apple < 2; ++apple)
        {
            m_game.SpawnApples();
            const CApple& made = m_game.m_apples.back();
            EXPECT_EQ(made.m_kind, step.kind) << "press " << n;
            EXPECT_NE(made.m_problem.find(std::string(" ") + step.sign + " "), std::string::npos)
                << "press " << n << ": " << made.m_problem;
        }
    }
    EXPECT_EQ(m_game.m_apples.size(), 2 * std::size(steps));
}

TEST_F(SpawningTest, SpeedUpStepsAtExactlyNinetySeconds)
{
    m_game.m_difficultyTimer = 89.0f;
    SetElapsed(0.5f);
    m_game.SpeedUp();
    EXPECT_FLOAT_EQ(m_game.m_spawnInterval, 3.5f);
    EXPECT_FLOAT_EQ(m_game.m_difficultyTimer, 89.5f);
    m_game.SpeedUp();
    EXPECT_FLOAT_EQ(m_game.m_spawnInterval, 3.0f);
    EXPECT_FLOAT_EQ(m_game.m_difficultyTimer, 0.0f);
}

TEST_F(SpawningTest, IntervalShrinksToHalfASecondInSixStepsAndStaysThere)
{
    const float expected[] = {3.0f, 2.5f, 2.0f, 1.5f, 1.0f, 0.5f, 0.5f, 0.5f};
    SetElapsed(45.0f);
    for (const float interval : expected)
    {
        m_game.SpeedUp();
        m_game.SpeedUp();
        // The values are exact in binary floating point.
        EXPECT_EQ(m_game.m_spawnInterval, interval);
        EXPECT_EQ(m_game.m_difficultyTimer, 0.0f);
    }
}

TEST_F(SpawningTest, HalfSecondIntervalStaysButTheDifficultyTimerStillResets)
{
    m_game.m_spawnInterval = 1.0f;
    m_game.m_difficultyTimer = 90.0f;
    SetElapsed(0.0f);
    m_game.SpeedUp();
    EXPECT_EQ(m_game.m_spawnInterval, 0.5f);
    EXPECT_EQ(m_game.m_difficultyTimer, 0.0f);

    m_game.m_difficultyTimer = 95.0f;
    m_game.SpeedUp();
    EXPECT_EQ(m_game.m_spawnInterval, 0.5f);
    EXPECT_EQ(m_game.m_difficultyTimer, 0.0f);
}
} // namespace
