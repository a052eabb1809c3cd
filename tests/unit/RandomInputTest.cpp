// Randomized input through the real main loop: tens of thousands of CGame::RunFrame calls,
// each fed with one random SDL event (every scancode, held-key repeats, text of random
// UTF-8 and invalid bytes, mouse motion and releases anywhere) and a random frame time
// from a controlled tick count (no time, long stalls, a clock going backwards, the wrap).
// After every frame the game's invariants are checked; at the end no SDL allocation may
// be left behind. Each run ends with one whole unanswered game, played until both horses
// have fallen. QUORBEL_RANDOM_SEED repeats a run exactly: its events, its frame times and
// the calendar clock the game reseeds its own generator from, which moves on with the
// simulated time; QUORBEL_RANDOM_FRAMES sets the number of frames of each of the four runs.
#include "GameFixture.h"

#include "app/CFramework.h"
#include "game/CWitch.h"
#include "media/CMyFont.h"
#include "media/CSprite.h"
#include "media/CTimer.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace
{
Uint32 g_ticks = 0;
Uint32 ControlledTicks()
{
    return g_ticks;
}

unsigned long EnvNumber(const char* name, unsigned long fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 10) : fallback;
}

// The keys that matter to the game, drawn more often than the rest of the keyboard.
constexpr SDL_Scancode kGameKeys[] = {
    SDL_SCANCODE_0,         SDL_SCANCODE_1,     SDL_SCANCODE_2,     SDL_SCANCODE_3,
    SDL_SCANCODE_4,         SDL_SCANCODE_5,     SDL_SCANCODE_6,     SDL_SCANCODE_7,
    SDL_SCANCODE_8,         SDL_SCANCODE_9,     SDL_SCANCODE_KP_0,  SDL_SCANCODE_KP_5,
    SDL_SCANCODE_KP_9,      SDL_SCANCODE_SPACE, SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN,
    SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_F5,    SDL_SCANCODE_F9,    SDL_SCANCODE_F10,
    SDL_SCANCODE_F11,       SDL_SCANCODE_F12,   SDL_SCANCODE_DOWN,  SDL_SCANCODE_PAGEDOWN};
// Keys that leave the play screen or freeze it, open the start page's pages (the Lernstand,
// the overview) or write their report, drawn rarely so that games can end.
constexpr SDL_Scancode kRareKeys[] = {SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_ESCAPE,
                                      SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F6};

class RandomInputTest : public GameFixture, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        m_savedTickSource = CTimer::Get()->m_tickSource;
        CTimer::Get()->m_tickSource = ControlledTicks;
        g_ticks = 1000;
        CTimer::Get()->Update();
    }

    void TearDown() override
    {
        CTimer::Get()->m_tickSource = m_savedTickSource;
        GameFixture::TearDown();
    }

    // Moves the controlled clock on by one random frame time.
    void AdvanceClock()
    {
        const int kind = Pick(100);
        if (kind < 10)
        {
            return; // no time at all
        }
        if (kind < 40)
        {
            Advance(1 + Pick(40)); // ordinary frames
        }
        else if (kind < 90)
        {
            Advance(200 + Pick(1300)); // slow frames: apples reach the horses soon
        }
        else if (kind < 91)
        {
            Advance(5000 + Pick(30000)); // very long stalls: apples skip the horses
        }
        else if (kind < 97)
        {
            g_ticks -= 1 + Pick(100000); // the clock goes backwards
        }
        else
        {
            g_ticks = 0xFFFFFFFFu - Pick(5000); // just before the counter wraps
        }
    }

    // Pushes one random event (or none); returns whether Escape was pushed.
    bool PushRandomEvent()
    {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Event event{};
        const int kind = Pick(100);
        if (m_game.m_helpVisible && Pick(20) == 0)
        {
            return PushKey(SDL_SCANCODE_F1, false); // the help stays up for a while
        }
        if (Pick(1000) < 3)
        {
            m_lastKey = kRareKeys[Pick(sizeof(kRareKeys) / sizeof(kRareKeys[0]))];
            return PushKey(m_lastKey, false);
        }
        if (kind < 35)
        {
            m_lastKey = kGameKeys[Pick(sizeof(kGameKeys) / sizeof(kGameKeys[0]))];
            return PushKey(m_lastKey, false);
        }
        else if (kind < 50)
        {
            m_lastKey = static_cast<SDL_Scancode>(Pick(SDL_NUM_SCANCODES));
            return PushKey(m_lastKey, Pick(4) == 0);
        }
        else if (kind < 55)
        {
            return PushKey(m_lastKey, true); // the held key repeats
        }
        else if (kind < 70)
        {
            event.type = SDL_TEXTINPUT;
            const std::string text = RandomText();
            SDL_memcpy(event.text.text, text.c_str(), text.size() + 1);
            // Accepted by SDL only while text input is on, as with a real keyboard.
            SDL_PushEvent(&event);
            return false;
        }
        else if (kind < 90)
        {
            int x = 0;
            int y = 0;
            const SDL_Rect& button = CFramework::Get()->m_startButton;
            if (Pick(3) == 0 && button.w > 0 && button.h > 0)
            {
                x = button.x + Pick(button.w);
                y = button.y + Pick(button.h);
            }
            else
            {
                x = Pick(CFramework::Get()->m_displayRect.w + 40) - 20;
                y = Pick(CFramework::Get()->m_displayRect.h + 40) - 20;
            }
            SDL_WarpMouseInWindow(CFramework::Get()->m_window, x, y);
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            event.type = kind < 80 ? SDL_MOUSEMOTION : SDL_MOUSEBUTTONUP;
            event.button.button = static_cast<Uint8>(1 + Pick(3));
            event.motion.x = x;
            event.motion.y = y;
            SDL_PushEvent(&event);
            return false;
        }
        return false; // no event this frame
    }

    // Pushes a key press; returns whether it was Escape.
    bool PushKey(SDL_Scancode key, bool repeat)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = key;
        event.key.keysym.sym = SDL_GetKeyFromScancode(key);
        return SDL_PushEvent(&event) == 1 && key == SDL_SCANCODE_ESCAPE;
    }

    // 1 to 31 bytes: ASCII, whole UTF-8 characters of two to four bytes, or stray bytes.
    std::string RandomText()
    {
        std::string text;
        const int parts = 1 + Pick(8);
        for (int i = 0; i < parts && text.size() < 27; ++i)
        {
            switch (Pick(5))
            {
            case 0:
                text += static_cast<char>(0x20 + Pick(0x5F));
                break;
            case 1:
                text += "\xC3\xBC"; // ü
                break;
            case 2:
                text += "\xE2\x82\xAC"; // €
                break;
            case 3:
                text += "\xF0\x9F\x90\xB4"; // horse face
                break;
            default:
                text += static_cast<char>(0x80 + Pick(0x80)); // a byte that leads nowhere
                break;
            }
        }
        return text;
    }

    int Pick(unsigned long bound) { return static_cast<int>(m_random() % bound); }

    // Moves the tick count and, by whole seconds of the simulated time, the calendar clock
    // on. The tick count's jumps backwards and to the wrap leave the calendar where it is.
    void Advance(Uint32 milliseconds)
    {
        g_ticks += milliseconds;
        m_calendarMilliseconds += milliseconds;
        s_calendarSeconds += static_cast<std::uint32_t>(m_calendarMilliseconds / 1000);
        m_calendarMilliseconds %= 1000;
    }

    // Every invariant of the game record that must hold between two frames; empty when all do.
    std::string BrokenInvariant() const
    {
        std::ostringstream broken;
        if (m_game.m_state != GS_START && m_game.m_state != GS_PLAYING &&
            m_game.m_state != GS_GAMEOVER && m_game.m_state != GS_LERNSTAND &&
            m_game.m_state != GS_OVERVIEW)
        {
            broken << "state " << m_game.m_state << "; ";
        }
        if (m_game.m_horses.size() != 2)
        {
            broken << m_game.m_horses.size() << " horses; ";
        }
        for (const CHorse& horse : m_game.m_horses)
        {
            if (horse.m_hits < 0 || horse.m_hits > CHorse::kMaxHits)
            {
                broken << "hits " << horse.m_hits << "; ";
            }
            if (horse.m_alive == (horse.m_hits == CHorse::kMaxHits))
            {
                broken << "alive " << horse.m_alive << " with " << horse.m_hits << " hits; ";
            }
        }
        std::set<const SDL_Surface*> texts;
        for (const CApple& apple : m_game.m_apples)
        {
            if (apple.m_textSurface == nullptr)
            {
                broken << "apple without text; ";
            }
            else if (!texts.insert(apple.m_textSurface).second)
            {
                broken << "two apples share a text; ";
            }
        }
        // Half-second steps from 3.5 down to 0.5; in Üben (a random F8 can switch it on) the
        // child's pace within its own bounds.
        const float steps = m_game.m_spawnInterval * 2.0f;
        const bool paced = m_game.m_practising && m_game.m_spawnInterval >= CPace::kShortest &&
                           m_game.m_spawnInterval <= CPace::kLongest;
        if (!paced && (steps != std::floor(steps) || steps < 1.0f || steps > 7.0f))
        {
            broken << "spawn interval " << m_game.m_spawnInterval << "; ";
        }
        if (!m_game.m_answer.empty() &&
            m_game.m_answer.find_first_not_of("0123456789") != std::string::npos)
        {
            broken << "answer '" << m_game.m_answer << "'; ";
        }
        return broken.str();
    }

    // Puts the game into one fixed state that owns no rendered text and empties SDL_ttf's
    // glyph caches and SDL's queue, so that SDL's allocation count can be compared.
    long QuiescentAllocations()
    {
        m_game.Reset(false);
        m_game.m_state = GS_START;
        m_game.m_helpVisible = false;
        for (SDL_Surface** text :
             {&m_game.m_scoreText, &m_game.m_nameText, &m_game.m_highscorePanel,
              &m_game.m_lernstandPage, &m_game.m_overviewPage, &m_game.m_reportNotice,
              &m_game.m_lessonText, &m_game.m_learntText[0], &m_game.m_learntText[1],
              &m_game.m_choiceText[0], &m_game.m_choiceText[1]})
        {
            SDL_FreeSurface(*text);
            *text = nullptr;
        }
        m_game.m_scoreDirty = m_game.m_highscoreDirty = true;
        m_game.m_learntDirty = true;
        m_game.m_choiceShown = -1;
        m_game.m_overviewPageShown = -1;
        // Sheets and their cut frames are run-length encoded at their first blit; blitting
        // every one of them now makes both counts hold all encodings.
        SDL_Surface* screen = CFramework::Get()->m_screen;
        for (CSprite* sprite :
             {m_game.m_treeSprite, m_game.m_gameOverSprite, m_game.m_appleSprite,
              m_game.m_effectSprite, m_game.m_horseLeftSprite, m_game.m_horseRightSprite,
              m_game.m_livesSprite, m_game.m_scoreLabelSprite, m_game.m_startPageSprite,
              m_game.m_helpSprite, m_game.m_helpBackSprite, m_game.m_witch->m_witchSprite,
              m_game.m_witch->m_flashSprite})
        {
            std::vector<SDL_Surface*> surfaces = sprite->m_frames;
            surfaces.push_back(sprite->m_surface);
            for (SDL_Surface* surface : surfaces)
            {
                SDL_Rect corner{0, 0, 0, 0};
                SDL_BlitSurface(surface, nullptr, screen, &corner);
            }
        }
        CMyFont* font = CMyFont::Get();
        TTF_SetFontSize(font->m_smallFont, font->m_smallSize); // flushes the glyph cache
        TTF_SetFontSize(font->m_largeFont, font->m_largeSize);
        TTF_SetFontSize(font->m_lessonFont, font->m_lessonSize);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        return SDL_GetNumAllocations();
    }

    std::mt19937_64 m_random;
    unsigned long m_calendarMilliseconds = 0;
    SDL_Scancode m_lastKey = SDL_SCANCODE_SPACE;
    Uint32 (*m_savedTickSource)() = nullptr;
};

// Four runs of 5,000 frames each (20,000 in all), each with a seed of its own, so that the
// suite can run them side by side.
TEST_P(RandomInputTest, TheLoopSurvivesRandomEventsAndFrameTimes)
{
    const unsigned long seed = EnvNumber("QUORBEL_RANDOM_SEED", std::random_device{}()) +
                               static_cast<unsigned>(GetParam());
    const unsigned long frames = EnvNumber("QUORBEL_RANDOM_FRAMES", 5000);
    std::cout << "[ seed     ] QUORBEL_RANDOM_SEED=" << seed - GetParam() << " --gtest_filter=*/"
              << GetParam() << " (" << frames << " frames)\n";
    RecordProperty("seed", std::to_string(seed));
    m_random.seed(seed);
    std::srand(static_cast<unsigned>(seed));
    s_calendarSeconds = kCalendarStart + static_cast<std::uint32_t>(seed % 1000000u);

    // A first stretch fills SDL's and SDL_ttf's internal free lists before the count.
    const unsigned long warmUp = frames / 50;
    long allocationsBefore = 0;
    int gamesOver = 0;
    int practiceGamesOver = 0; // Üben games (a random F8 with a name), which store no score
    int playingFrames = 0;
    int escapes = 0;
    std::size_t mostApples = 0;
    std::size_t mostEffects = 0;
    GameState previous = m_game.m_state;
    // Runs one frame with whatever was queued and checks everything that must hold after it.
    const auto runFrame = [&](unsigned long frame, bool escape)
    {
        const bool storedBefore = m_game.m_scoreStored;
        m_game.RunFrame();

        // Escape is the only event here that ends the loop; it is let run on.
        ASSERT_EQ(m_game.m_running, !escape) << "frame " << frame << ", seed " << seed;
        m_game.m_running = true;
        escapes += escape ? 1 : 0;

        const std::string broken = BrokenInvariant();
        ASSERT_EQ(broken, "") << "frame " << frame << ", seed " << seed;
        if (m_game.m_state == GS_GAMEOVER && previous != GS_GAMEOVER)
        {
            // Every arrival on the game-over screen has the game stored (once: a game-over
            // frame that comes round again after F5 stores nothing more).
            ASSERT_TRUE(m_game.m_scoreStored) << "frame " << frame << ", seed " << seed;
        }
        const bool ended = !storedBefore && m_game.m_scoreStored;
        gamesOver += ended ? 1 : 0;
        practiceGamesOver += ended && m_game.m_practising ? 1 : 0;
        playingFrames += m_game.m_state == GS_PLAYING ? 1 : 0;
        mostApples = std::max(mostApples, m_game.m_apples.size());
        mostEffects = std::max(mostEffects, m_game.m_effects.size());
        previous = m_game.m_state;
    };

    for (unsigned long frame = 0; frame < frames; ++frame)
    {
        if (frame == warmUp)
        {
            allocationsBefore = QuiescentAllocations();
            previous = m_game.m_state;
        }
        AdvanceClock();
        const bool escape = PushRandomEvent();
        runFrame(frame, escape);
        if (HasFatalFailure())
        {
            return;
        }
    }

    // Then one whole game with no answer at all, in frames of a tenth of a second: the
    // apples that reach the horses must fell both, end the game and store it. Keys lead
    // there as a player would go: the help closed, Return on the game-over screen for a new
    // game, F3 on the Lernstand page, F2 on the overview, F5 on the start page. An hour of
    // simulated play is far more than any game lasts.
    const int gamesBefore = gamesOver;
    const unsigned long lastFrame = frames + 36000;
    bool started = false;
    unsigned long frame = frames;
    for (; frame < lastFrame && !(started && m_game.m_state == GS_GAMEOVER); ++frame)
    {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (m_game.m_helpVisible)
        {
            PushKey(SDL_SCANCODE_F1, false);
        }
        else if (m_game.m_state == GS_GAMEOVER)
        {
            PushKey(SDL_SCANCODE_RETURN, false);
        }
        else if (m_game.m_state == GS_START)
        {
            PushKey(SDL_SCANCODE_F5, false);
        }
        else if (m_game.m_state == GS_LERNSTAND)
        {
            PushKey(SDL_SCANCODE_F3, false);
        }
        else if (m_game.m_state == GS_OVERVIEW)
        {
            PushKey(SDL_SCANCODE_F2, false);
        }
        else
        {
            started = true;
        }
        Advance(100);
        runFrame(frame, false);
        if (HasFatalFailure())
        {
            return;
        }
    }
    const unsigned long unansweredFrames = frame - frames;
    ASSERT_EQ(m_game.m_state, GS_GAMEOVER)
        << "an unanswered game did not end in " << unansweredFrames << " frames, seed " << seed;
    ASSERT_EQ(gamesOver, gamesBefore + 1) << "seed " << seed;
    for (const CHorse& horse : m_game.m_horses)
    {
        EXPECT_FALSE(horse.m_alive) << "seed " << seed;
    }
    const long allocationsAfter = QuiescentAllocations();

    std::cout << "[ figures  ] " << frames << " random frames, " << playingFrames
              << " playing in all, " << gamesOver << " games over (" << practiceGamesOver
              << " of them Üben), " << escapes << " escapes, at most " << mostApples
              << " apples and " << mostEffects << " effects; the unanswered game took "
              << unansweredFrames << " frames; SDL allocations " << allocationsBefore << " -> "
              << allocationsAfter << "\n";
    // Every game stored its score once; the table holds one row per game over but Üben's.
    EXPECT_EQ(StoredRows().size(), static_cast<std::size_t>(gamesOver - practiceGamesOver))
        << "seed " << seed;
    // Thousands of apples, texts and panels were made and dropped; in the same quiet state
    // SDL holds what it held before, give or take the few entries of its own free lists.
    EXPECT_LE(std::labs(allocationsAfter - allocationsBefore), 4L) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomInputTest, testing::Range(0, 4));
} // namespace
