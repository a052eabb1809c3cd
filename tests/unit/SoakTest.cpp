// Soak test: a long stretch of simulated play through the real main loop at the shortest
// spawn interval, with the horses kept standing and some apples answered by typed keys,
// checking that the apple and effect lists stay bounded and that the heap in use at the
// end is no larger than after the first simulated minute. QUORBEL_SOAK_MINUTES sets the
// simulated time (10 minutes by default; tools/test.sh runs 120 with QUORBEL_LONG_TESTS=1).
// QUORBEL_RANDOM_SEED repeats a run: it seeds the game's generator, and the calendar clock
// the game reseeds from moves on with the simulated time.
#include "GameFixture.h"

#include "game/CWitch.h"
#include "media/CTimer.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define QUORBEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORBEL_ASAN 1
#endif
#endif
#ifdef QUORBEL_ASAN
// From AddressSanitizer's allocator interface (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
Uint32 g_ticks = 0;
Uint32 ControlledTicks()
{
    return g_ticks;
}

// Bytes of heap in use by the process right now.
long HeapInUse()
{
#ifdef QUORBEL_ASAN
    // AddressSanitizer owns the heap; mallinfo2 would see none of it.
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long>(mallinfo2().uordblks);
#endif
}

// Resident set size in KiB, for the report only.
long ResidentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

constexpr Uint32 kFrameMs = 100; // 0.1 s a frame: apples move 2 pixels
constexpr float kShortestInterval = 0.5f;

class SoakTest : public GameFixture
{
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        m_savedTickSource = CTimer::Get()->m_tickSource;
        CTimer::Get()->m_tickSource = ControlledTicks;
        g_ticks = 5000;
        CTimer::Get()->Update();
    }

    void TearDown() override
    {
        CTimer::Get()->m_tickSource = m_savedTickSource;
        GameFixture::TearDown();
    }

    void PushKey(SDL_Scancode key)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.scancode = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Queues the digits of the lowest apple's result and Space; the loop takes one key a frame.
    void AnswerLowestApple()
    {
        const CApple* lowest = nullptr;
        for (const CApple& apple : m_game.m_apples)
        {
            if (lowest == nullptr || apple.m_y > lowest->m_y)
            {
                lowest = &apple;
            }
        }
        if (lowest == nullptr)
        {
            return;
        }
        for (const char digit : std::to_string(lowest->m_result))
        {
            PushKey(digit == '0' ? SDL_SCANCODE_0
                                 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (digit - '1')));
        }
        PushKey(SDL_SCANCODE_SPACE);
    }

    Uint32 (*m_savedTickSource)() = nullptr;
};

TEST_F(SoakTest, LongPlayAtTheShortestIntervalKeepsMemoryAndListsBounded)
{
    const char* minutesText = std::getenv("QUORBEL_SOAK_MINUTES");
    const long minutes = minutesText != nullptr ? std::atol(minutesText) : 10;
    ASSERT_GE(minutes, 2);
    const long framesPerMinute = 60000 / kFrameMs;
    const long frames = minutes * framesPerMinute;
    const char* seedText = std::getenv("QUORBEL_RANDOM_SEED");
    const unsigned long seed = seedText != nullptr && *seedText != '\0'
                                   ? std::strtoul(seedText, nullptr, 10)
                                   : std::random_device{}();
    std::cout << "[ seed     ] QUORBEL_RANDOM_SEED=" << seed << "\n";
    RecordProperty("seed", std::to_string(seed));
    std::srand(static_cast<unsigned>(seed));
    s_calendarSeconds = kCalendarStart + static_cast<std::uint32_t>(seed % 1000000u);

    m_game.StartPlaying();
    m_game.m_spawnInterval = kShortestInterval;
    m_game.m_numberRange = 99; // the widest problems and texts

    // An apple lives from its spawn above the screen until it passes the bottom.
    const std::size_t appleBound =
        static_cast<std::size_t>((CApple::kBottom + 60.0f) / CApple::kFallSpeed /
                                 kShortestInterval) +
        2;
    long heapAfterFirstMinute = 0;
    long residentAfterFirstMinute = 0;
    long storedAnswers = 0;
    std::size_t mostApples = 0;
    std::size_t mostEffects = 0;
    for (long frame = 1; frame <= frames; ++frame)
    {
        g_ticks += kFrameMs;
        if (frame % (1000 / kFrameMs) == 0)
        {
            ++s_calendarSeconds;
        }
        if (frame % 20 == 0 &&
            SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0)
        {
            AnswerLowestApple(); // every two seconds
        }
        const int scoreBefore = m_game.m_score;
        m_game.RunFrame();
        storedAnswers += m_game.m_score > scoreBefore ? 1 : 0;

        ASSERT_EQ(m_game.m_state, GS_PLAYING) << "frame " << frame;
        ASSERT_EQ(m_game.m_spawnInterval, kShortestInterval) << "frame " << frame;
        ASSERT_LE(m_game.m_apples.size(), appleBound) << "frame " << frame;
        ASSERT_LE(m_game.m_effects.size(), 40u) << "frame " << frame;
        ASSERT_LE(m_game.m_witch->m_targets.size(), appleBound) << "frame " << frame;
        mostApples = std::max(mostApples, m_game.m_apples.size());
        mostEffects = std::max(mostEffects, m_game.m_effects.size());
        for (CHorse& horse : m_game.m_horses) // keep them standing so that play goes on
        {
            horse.m_hits = 0;
            horse.m_alive = true;
        }
        if (frame == framesPerMinute)
        {
            heapAfterFirstMinute = HeapInUse();
            residentAfterFirstMinute = ResidentKiB();
        }
    }
    const long heapAtEnd = HeapInUse();
    const long residentAtEnd = ResidentKiB();

    std::cout << "[ figures  ] " << minutes << " simulated minutes in " << frames
              << " frames; at most " << mostApples << " apples and " << mostEffects << " effects; "
              << storedAnswers << " answers scored; heap " << heapAfterFirstMinute << " -> "
              << heapAtEnd << " bytes; resident " << residentAfterFirstMinute << " -> "
              << residentAtEnd << " KiB\n";
    RecordProperty("heap_after_first_minute", std::to_string(heapAfterFirstMinute));
    RecordProperty("heap_at_end", std::to_string(heapAtEnd));

    // Horses catch most apples half-way down; the others sink off the bottom.
    EXPECT_GE(mostApples, appleBound / 2) << "the screen was never busy";
    EXPECT_GE(storedAnswers, minutes * 10) << "too few answers hit an apple";
    // The heap at the end is compared with the heap after the first minute, when the
    // screen had already filled with apples. Their number swings by a few either way
    // (each a list node and a rendered text of about 2 KiB) and SDL_ttf's glyph cache
    // settles; 256 KiB covers that, while leaking one text per apple would exceed it
    // within three simulated minutes (360 apples).
    EXPECT_LE(heapAtEnd, heapAfterFirstMinute + 256 * 1024);
}
} // namespace
