// Shared test support: headless framework, temporary folders and the game fixture.
#include "GameFixture.h"

#include "app/CFramework.h"
#include "game/CWitch.h"
#include "game/SharedRandom.h"
#include "media/CMySound.h"
#include "media/CSprite.h"
#include "media/CTimer.h"
#include "scores/CDBConnection.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

// Starts video, audio, fonts and the start button once for the whole test process; later calls
// return at once.
void StartHeadlessFramework()
{
    static bool started = false;
    if (started)
    {
        return;
    }
    // Set before the first step, so a start that fails is reported by the test that tried it and
    // is not attempted again.
    started = true;
    CFramework* framework = CFramework::Get();
    ASSERT_TRUE(framework->InitVideo()) << SDL_GetError();
    ASSERT_TRUE(framework->InitAudioAndFonts()) << SDL_GetError();
    framework->InitStartButton();
}

TempDir::TempDir()
{
    // A new folder of a random name: create_directory refuses one that exists already.
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // A name already taken or a failed creation leaves m_path empty and leads to the next random
    // name; the first success ends the loop.
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt)
    {
        const std::filesystem::path candidate = base / ("quorbel-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error))
        {
            m_path = candidate.string();
        }
    }
    if (m_path.empty())
    {
        // A constructor cannot return a failure, so it is recorded for the running test, and
        // m_path stays empty as the sign that there is nothing to delete.
        ADD_FAILURE() << "no temporary folder could be made in " << base;
    }
}

TempDir::~TempDir()
{
    if (!m_path.empty())
    {
        // The overload with an error code does not throw for a file that cannot be removed, which
        // matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

PausedAudio::PausedAudio()
{
    // SDL numbers open devices from 1 and keeps at most 16 of them; asking about a number
    // that is not open sets SDL's error text, which is put back as it was.
    constexpr SDL_AudioDeviceID kMostOpenDevices = 16;
    // Copied into a string because SDL_GetError points into the buffer that the queries below
    // overwrite.
    const std::string error = SDL_GetError();
    for (SDL_AudioDeviceID device = 1; device <= kMostOpenDevices; ++device)
    {
        if (SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING)
        {
            SDL_PauseAudioDevice(device, 1);
            // Just the devices that were playing are remembered, so the destructor does not start
            // one that was already paused.
            m_paused.push_back(device);
        }
    }
    // The text goes in as an argument, not as the format, since it may contain percent signs.
    SDL_SetError("%s", error.c_str());
}

PausedAudio::~PausedAudio()
{
    for (const SDL_AudioDeviceID device : m_paused)
    {
        SDL_PauseAudioDevice(device, 0);
    }
}

std::uint32_t GameFixture::s_calendarSeconds = GameFixture::kCalendarStart;

// Gives each test the same start: fixed calendar time, default witch settings, a new game and an
// empty score database. The framework comes first because Init needs it, and the audio devices are
// paused so that no sound runs to its end while a test counts channels.
void GameFixture::SetUp()
{
    StartHeadlessFramework();
    m_pausedAudio.emplace();
    s_calendarSeconds = kCalendarStart;
    SharedRandom::SetClock(CalendarSeconds);
    // These two are static and would otherwise carry over from the test before.
    CWitch::s_blinkDelay = CWitch::kDefaultBlinkDelay;
    CWitch::s_walkUp = false;
    m_game.Init();
    m_game.m_reportFolder = m_reportDir.Path();
    // Scores of the tests go into a table of their own.
    CDBConnection::Del();
    // SQLite creates a missing database file but not the folders above it.
    std::filesystem::create_directories(m_dbDir.Path() + "/Quorbel/score");
    m_dbPath = m_dbDir.Path() + "/Quorbel/score/scores.db";
    ASSERT_TRUE(CDBConnection::Get()->Open(m_dbPath));
    SetElapsed(0.0f);
    Mix_HaltChannel(-1);
    // Pumping first brings waiting system events into the queue, so that the flush removes them
    // too.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Stops the channels before their sounds are freed, then puts back what is shared by the whole
// process: text input, cursor, random clock and, last of all, the audio devices.
void GameFixture::TearDown()
{
    Mix_HaltChannel(-1);
    m_game.Free();
    // The sounds belong to the sound service, which the next test's Init fills again.
    CMySound* sound = CMySound::Get();
    Mix_HaltMusic();
    Mix_FreeMusic(sound->m_music);
    Mix_FreeChunk(sound->m_boing);
    Mix_FreeChunk(sound->m_success);
    Mix_FreeChunk(sound->m_fail);
    // Cleared so that no pointer to freed sounds stays in the service, which outlives the fixture.
    sound->m_music = nullptr;
    sound->m_boing = sound->m_success = sound->m_fail = nullptr;
    SDL_StartTextInput();
    SDL_ShowCursor(SDL_ENABLE);
    SharedRandom::SetClock(SharedRandom::RealClock);
    m_pausedAudio.reset();
}

// Writes the frame time straight into the timer, without any clock. With 0.5 a score effect sinks
// 10 pixels in one update.
void GameFixture::SetElapsed(float seconds)
{
    CTimer::Get()->m_elapsed = seconds;
}

void GameFixture::Handle(const SDL_Event& event)
{
    // Empties the queue so that the pushed event is the one HandleEvent finds.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event copy = event;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on an error. Anything but 1 ends here, before the game is called.
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << "event type " << event.type << " was filtered";
    m_game.HandleEvent();
}

void GameFixture::Press(SDL_Scancode key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key);
    Handle(event);
}

void GameFixture::Type(const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    Handle(event);
}

CApple& GameFixture::PlaceApple(float x, float y, int result)
{
    CApple apple(10, m_game.m_appleSprite, x, y, true);
    apple.m_result = result;
    m_game.m_apples.push_back(apple);
    // Refers to the apple held by the game, not to the local one, so a test can go on changing it.
    return m_game.m_apples.back();
}

int GameFixture::PlayingChannels()
{
    return Mix_Playing(-1);
}

Uint32 GameFixture::ScreenPixel(int x, int y)
{
    const SDL_Surface* screen = CFramework::Get()->m_screen;
    // The pitch is counted in bytes and may be larger than the visible row, so the row is found on
    // a byte pointer before it is read as 32-bit pixels. The caller keeps x and y on the screen.
    const auto* row = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch;
    return reinterpret_cast<const Uint32*>(row)[x] & 0x00FFFFFFu;
}

std::vector<std::string> GameFixture::StoredRows() const
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // A connection of its own sees what was really committed to the file. Read-only, it also fails
    // on a missing database instead of creating an empty one.
    if (sqlite3_open_v2(m_dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << m_dbPath;
        return rows;
    }
    sqlite3_exec(
        db, "select name, score from scores order by id;",
        [](void* out, int, char** values, char**)
        {
            // One entry per row in the form name:score, such as Olga:700.
            static_cast<std::vector<std::string>*>(out)->push_back(std::string(values[0]) + ":" +
                                                                   values[1]);
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
}

void GameFixture::ClearScreen()
{
    SDL_Surface* screen = CFramework::Get()->m_screen;
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
}

namespace
{
// Fills a rectangle of a surface, decoding a run-length encoded one for the time of the fill.
void FillLocked(SDL_Surface* surface, SDL_Rect* where, Uint32 rgb)
{
    const Uint32 colour =
        SDL_MapRGB(surface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    ASSERT_EQ(SDL_LockSurface(surface), 0) << SDL_GetError();
    // The result is kept until the surface is unlocked, because a failing ASSERT returns at once
    // and would leave it locked.
    const int filled = SDL_FillRect(surface, where, colour);
    SDL_UnlockSurface(surface);
    ASSERT_EQ(filled, 0) << SDL_GetError();
}
} // namespace

void GameFixture::PaintFrame(CSprite* sheet, int frame, Uint32 rgb)
{
    ASSERT_GT(sheet->m_framesPerRow, 0);
    // Frames are numbered row by row. With 4 in a row, frame 6 is in column 6 % 4 = 2 and row 6 /
    // 4 = 1.
    SDL_Rect where{sheet->m_frameWidth * (frame % sheet->m_framesPerRow),
                   sheet->m_frameHeight * (frame / sheet->m_framesPerRow), sheet->m_frameWidth,
                   sheet->m_frameHeight};
    FillLocked(sheet->m_surface, &where, rgb);
    // A keyed sheet may draw its frames from copies cut out of it.
    if (sheet->m_surface == sheet->m_framesOf && frame >= 0 &&
        frame < static_cast<int>(sheet->m_frames.size()))
    {
        FillLocked(sheet->m_frames[static_cast<size_t>(frame)], nullptr, rgb);
    }
}

// Adds a reference so that a test can still look at a surface after the game has freed it.
// SDL_FreeSurface only counts down while references remain, so the test must free it once itself.
SDL_Surface* GameFixture::HoldSurface(SDL_Surface* surface)
{
    if (surface != nullptr)
    {
        ++surface->refcount;
    }
    return surface;
}

Uint32 ClockedGameFixture::s_ticks = 0;

void ClockedGameFixture::SetUp()
{
    GameFixture::SetUp();
    m_savedTicks = CTimer::Get()->m_tickSource;
    CTimer::Get()->m_tickSource = Ticks;
    s_ticks = 1000;
    // Lets the timer take 1000 as its last reading, so the first frame is not measured against the
    // real clock.
    CTimer::Get()->Update();
}

void ClockedGameFixture::TearDown()
{
    CTimer::Get()->m_tickSource = m_savedTicks;
    GameFixture::TearDown();
}

void ClockedGameFixture::Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The clock moves before the frame runs, so each frame sees a step of kFrameMs, the first
        // one included.
        s_ticks += kFrameMs;
        m_game.RunFrame();
    }
}

// Types the digits from the left and then space. SDL's key codes run from 1 to 9 with 0 after the
// 9, so 0 needs its own case: 40 becomes SDL_SCANCODE_1 + 3, then SDL_SCANCODE_0. The result must
// not be negative, as a minus sign has no key here.
void ClockedGameFixture::Answer(int result)
{
    for (const char digit : std::to_string(result))
    {
        Press(digit == '0' ? SDL_SCANCODE_0
                           : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (digit - '1')));
    }
    Press(SDL_SCANCODE_SPACE);
}
