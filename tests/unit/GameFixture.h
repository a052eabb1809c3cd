// Shared test support: the headless framework (SDL's dummy video and audio drivers, the
// real font and assets from the build folder), a game record loaded with Init whose score
// database is a fresh SQLite file in a temporary folder and whose sounds stay playing until
// the test halts them, and helpers that feed the game real SDL events and set the frame time.
#pragma once

#include "game/CGame.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CSprite;

// Starts SDL, the window, the screen surface, sound and fonts once for the test program.
// The cursors are left out: the dummy driver cannot make colour cursors.
void StartHeadlessFramework();

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// While it lives, every audio device the program has open is paused: SDL then does not call
// the mixer, so a sound that was started stays playing until it is halted, however long the
// test takes to look at the channels. The devices it paused play on when it goes.
class PausedAudio
{
public:
    PausedAudio();
    ~PausedAudio();
    PausedAudio(const PausedAudio&) = delete;
    PausedAudio& operator=(const PausedAudio&) = delete;

private:
    std::vector<SDL_AudioDeviceID> m_paused;
};

class GameFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The frame time every operation of the next frame reads.
    static void SetElapsed(float seconds);
    // Sends one event through SDL's queue and lets the game handle it.
    void Handle(const SDL_Event& event);
    void Press(SDL_Scancode key);
    void Type(const char* text);
    // Puts a real apple (rendered problem) at a place, with a chosen result.
    CApple& PlaceApple(float x, float y, int result);
    // How many sound channels are playing right now.
    static int PlayingChannels();
    // The 32-bit pixel of the screen surface at (x, y), as 0xRRGGBB.
    static Uint32 ScreenPixel(int x, int y);
    // The rows stored in the test's score table, as "name:score".
    std::vector<std::string> StoredRows() const;
    // Fills the screen surface with black.
    static void ClearScreen();
    // Paints frame `frame` of a loaded sheet in one opaque colour (0xRRGGBB, not magenta),
    // so that a test can tell on the screen which frame was drawn where.
    static void PaintFrame(CSprite* sheet, int frame, Uint32 rgb);
    // Takes a second reference on a surface (its refcount goes up by one): after the game
    // has released its own reference the test sees refcount 1, and frees the surface itself.
    static SDL_Surface* HoldSurface(SDL_Surface* surface);

    // The calendar clock the game reseeds its generator from during a test: the same
    // fixed time at the start of every test, moved on only by the test itself, so that a
    // test's own seed decides every draw.
    static constexpr std::uint32_t kCalendarStart = 1700000000u;
    static std::uint32_t s_calendarSeconds;
    static std::uint32_t CalendarSeconds() { return s_calendarSeconds; }

    TempDir m_dbDir;
    std::string m_dbPath;
    // Where the game's reports go during a test, not the user's documents folder.
    TempDir m_reportDir;
    std::optional<PausedAudio> m_pausedAudio;
    CGame m_game;
};

// A game whose clock moves only with Frames(), a tenth of a second a frame, from a fixed
// start: the times the game measures (an apple's age, an answer's time) are whole frames.
class ClockedGameFixture : public GameFixture
{
protected:
    static constexpr Uint32 kFrameMs = 100;

    void SetUp() override;
    void TearDown() override;
    // Runs `count` frames, each a tenth of a second later than the one before.
    void Frames(int count);
    // Types a number's digits and gives it with Space.
    void Answer(int result);

    static Uint32 s_ticks;

private:
    static Uint32 Ticks() { return s_ticks; }
    Uint32 (*m_savedTicks)() = nullptr;
};
