// The frame timer in the real main loop: a tick count that goes backwards, wraps past
// 2^32 or leaps more than 24 days hands on no time, so through CGame::RunFrame no apple
// ever moves up and no timer of the play screen runs back; ordinary frames around those
// moves still count in full.
#include "GameFixture.h"

#include "game/CWitch.h"
#include "media/CTimer.h"

#include <map>

namespace
{
Uint32 g_ticks = 0;
Uint32 ControlledTicks()
{
    return g_ticks;
}

class TimerLoopTest : public GameFixture
{
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        m_saved = CTimer::Get()->m_tickSource;
        CTimer::Get()->m_tickSource = ControlledTicks;
    }

    void TearDown() override
    {
        CTimer::Get()->m_tickSource = m_saved;
        GameFixture::TearDown();
    }

    Uint32 (*m_saved)() = nullptr;
};

TEST_F(TimerLoopTest, BackwardsWrappingAndLeapingClocksNeverMoveApplesUpOrTimersBack)
{
    struct SStep
    {
        Uint32 ticks;  // the tick count the next frame reads
        Uint32 counts; // the milliseconds that frame must hand on
    };
    // One step a line, each with what it tries.
    // clang-format off
    const SStep steps[] = {
        {1016, 16},
        {1032, 16},
        {500, 0},           // backwards by half a second
        {516, 16},          // and on from there
        {0xFFFFFFF0u, 0},   // a leap of more than 2^31 ms reads as backwards
        {0x00000010u, 32},  // across the wrap
        {0x00000010u, 0},   // no time at all
        {0x00000400u, 1008},
        {0x00000100u, 0},   // backwards again
        {0x80000100u, 0},   // exactly 2^31 ahead
        {0x80000200u, 256},
        {0x00000300u, 0},   // 2^31 + 256 ahead across the wrap: reads as backwards
        {0x00000400u, 256},
    };
    // clang-format on

    g_ticks = 1000;
    CTimer::Get()->Update();
    m_game.StartPlaying();
    m_game.m_spawnTimer = 0.0f; // 3.5 s to the next apple: none is made in this run
    m_game.m_difficultyTimer = 10.0f;
    PlaceApple(300, 100, 7);
    PlaceApple(400, 250, 9);
    m_game.m_effects.emplace_back(m_game.m_effectSprite, 200.0f, 300.0f, 2);

    std::map<const CApple*, float> startY;
    for (const CApple& apple : m_game.m_apples)
    {
        startY[&apple] = apple.m_y;
    }
    Uint32 counted = 0;
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "ticks " << step.ticks);
        std::map<const CApple*, float> before;
        for (const CApple& apple : m_game.m_apples)
        {
            before[&apple] = apple.m_y;
        }
        const float spawnBefore = m_game.m_spawnTimer;
        const float difficultyBefore = m_game.m_difficultyTimer;
        const float ageBefore = m_game.m_effects.empty() ? 0.0f : m_game.m_effects.front().m_age;
        const float witchBefore = m_game.m_witch->m_timer;
        const float witchFrame = m_game.m_witch->m_frame;

        g_ticks = step.ticks;
        m_game.RunFrame();
        counted += step.counts;

        EXPECT_FLOAT_EQ(CTimer::Get()->m_elapsed, static_cast<float>(step.counts) / 1000.0f);
        ASSERT_EQ(m_game.m_apples.size(), 2u);
        for (const CApple& apple : m_game.m_apples)
        {
            EXPECT_GE(apple.m_y, before.at(&apple));
            // Drawn and moved with exactly the time handed on, from where it started.
            EXPECT_NEAR(apple.m_y, startY.at(&apple) + CApple::kFallSpeed * counted / 1000.0f,
                        1e-3f);
        }
        EXPECT_GE(m_game.m_spawnTimer, spawnBefore);
        EXPECT_GE(m_game.m_difficultyTimer, difficultyBefore);
        if (!m_game.m_effects.empty())
        {
            EXPECT_GE(m_game.m_effects.front().m_age, ageBefore);
        }
        if (m_game.m_witch->m_frame == witchFrame)
        {
            EXPECT_GE(m_game.m_witch->m_timer, witchBefore); // her clock restarts only on a change
        }
    }
    EXPECT_NEAR(m_game.m_spawnTimer, counted / 1000.0f, 1e-3f);
    EXPECT_NEAR(m_game.m_difficultyTimer, 10.0f + counted / 1000.0f, 1e-3f);
    EXPECT_TRUE(m_game.m_effects.empty()); // it lived its one second of counted time

    // A very long frame keeps its effect: the apples sink off the screen and are gone.
    g_ticks += 60000;
    m_game.RunFrame();
    m_game.RunFrame();
    EXPECT_LE(m_game.m_apples.size(), 1u); // at most the one spawned after the long frame
}
} // namespace
