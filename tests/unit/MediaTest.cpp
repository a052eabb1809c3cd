// Media services: the frame timer's arithmetic, sprite-sheet frames, and the fatal paths
// of pictures, sounds and the font (each ends the program with exit code 1 after its report).
#include "GameFixture.h"

#include "app/CFramework.h"
#include "media/CMyFont.h"
#include "media/CMySound.h"
#include "media/CSprite.h"
#include "media/CTimer.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
Uint32 g_ticks = 0;
Uint32 FakeTicks()
{
    return g_ticks;
}

class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = CTimer::Get()->m_tickSource;
        CTimer::Get()->m_tickSource = FakeTicks;
    }
    void TearDown() override { CTimer::Get()->m_tickSource = m_saved; }

    float Step(Uint32 from, Uint32 to)
    {
        g_ticks = from;
        CTimer::Get()->Update();
        g_ticks = to;
        CTimer::Get()->Update();
        return CTimer::Get()->m_elapsed;
    }

    Uint32 (*m_saved)() = nullptr;
};

TEST_F(TimerTest, ElapsedIsTheTimeBetweenTheLastTwoUpdates)
{
    EXPECT_FLOAT_EQ(Step(5000, 5016), 0.016f);
    EXPECT_FLOAT_EQ(CTimer::Get()->m_now, 5.016f);
    EXPECT_FLOAT_EQ(CTimer::Get()->m_last, 5.016f);
    EXPECT_FLOAT_EQ(Step(1000, 1000), 0.0f);
    // A long stall is handed on whole.
    EXPECT_FLOAT_EQ(Step(1000, 61000), 60.0f);
}

TEST_F(TimerTest, StaysExactAfterDaysAndAcrossTheCounterWrap)
{
    // After three days a float of seconds can no longer tell 16 ms apart; whole ticks can.
    EXPECT_FLOAT_EQ(Step(259200000u, 259200016u), 0.016f);
    EXPECT_FLOAT_EQ(Step(0xFFFFFFF0u, 0x00000010u), 0.032f);
}

TEST_F(TimerTest, AClockGoingBackwardsHandsOnNoTime)
{
    EXPECT_FLOAT_EQ(Step(10000, 9000), 0.0f);
    EXPECT_GE(CTimer::Get()->m_elapsed, 0.0f);
}

// A sheet of 3 frames per row and 2 rows, each 10 by 10 in its own colour, 5 spare
// columns at the right that belong to no frame.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartHeadlessFramework();
        m_sheet.m_surface = SDL_CreateRGBSurfaceWithFormat(0, 35, 20, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int frame = 0; frame < 6; ++frame)
        {
            SDL_Rect r{10 * (frame % 3), 10 * (frame / 3), 10, 10};
            SDL_FillRect(m_sheet.m_surface, &r, Colour(frame));
        }
        SDL_Rect spare{30, 0, 5, 20};
        SDL_FillRect(m_sheet.m_surface, &spare, 0xFFFFFFFF);
        m_sheet.m_frameWidth = m_sheet.m_src.w = 10;
        m_sheet.m_frameHeight = m_sheet.m_src.h = 10;
        m_sheet.m_frameCount = 6;
        m_sheet.m_framesPerRow = 35 / 10;
        m_target = SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_ARGB8888);
        m_sheet.m_target = m_target;
    }
    void TearDown() override
    {
        SDL_FreeSurface(m_sheet.m_surface);
        SDL_FreeSurface(m_target);
    }

    static Uint32 Colour(int frame)
    {
        return 0xFF000000u | static_cast<Uint32>(frame + 1) * 0x202020u;
    }
    Uint32 TargetPixel(int x, int y) const
    {
        return static_cast<const Uint32*>(m_target->pixels)[y * m_target->pitch / 4 + x];
    }
    Uint32 DrawAt(float frame, int x, int y)
    {
        SDL_FillRect(m_target, nullptr, 0);
        m_sheet.m_dest.x = x;
        m_sheet.m_dest.y = y;
        m_sheet.DrawFrame(frame);
        return TargetPixel(x < 0 ? 0 : x + 5, y < 0 ? 0 : y + 5);
    }

    CSprite m_sheet;
    SDL_Surface* m_target = nullptr;
};

TEST_F(SpriteTest, FramesAreNumberedRowByRowAndTruncated)
{
    EXPECT_EQ(DrawAt(0.99f, 0, 0), Colour(0));
    EXPECT_EQ(DrawAt(2.9f, 0, 0), Colour(2));
    EXPECT_EQ(DrawAt(4.0f, 0, 0), Colour(4)); // column 1 of the second row
    EXPECT_EQ(m_sheet.m_src.x, 10);
    EXPECT_EQ(m_sheet.m_src.y, 10);
    // The spare columns right of the last whole frame are never shown.
    EXPECT_EQ(DrawAt(3.0f, 0, 0), Colour(3));
}

TEST_F(SpriteTest, AFrameDrawnPartlyOffTheTargetIsClippedAndTheNextDrawIsNot)
{
    SDL_FillRect(m_target, nullptr, 0);
    m_sheet.m_dest = {-5, -5, 0, 0};
    m_sheet.DrawFrame(1.0f);
    EXPECT_EQ(TargetPixel(0, 0), Colour(1));
    EXPECT_EQ(TargetPixel(5, 5), 0u);
    EXPECT_EQ(DrawAt(5.0f, 20, 20), Colour(5));
    // A frame number past the sheet reads nothing outside the bitmap.
    EXPECT_EQ(DrawAt(7.0f, 0, 0), 0u);
}

TEST_F(SpriteTest, LoadKeepsTheDestinationAtTheOriginWithTheBitmapSize)
{
    CSprite tree;
    tree.m_target = CFramework::Get()->m_screen;
    tree.Load("ImgData/baum.bmp");
    EXPECT_EQ(tree.m_dest.x, 0);
    EXPECT_EQ(tree.m_dest.y, 0);
    EXPECT_EQ(tree.m_dest.w, 800);
    EXPECT_EQ(tree.m_dest.h, 600);
    SDL_FreeSurface(tree.m_surface);
}

// The frame skips its black fill when the screen state's picture covers every pixel.
TEST_F(SpriteTest, OnlyAnOpaquePictureOverTheWholeTargetCoversIt)
{
    SDL_Surface* screen = CFramework::Get()->m_screen;
    CSprite tree;
    tree.m_target = screen;
    tree.Load("ImgData/baum.bmp");
    EXPECT_TRUE(tree.CoversTarget());
    for (const SDL_Rect moved :
         {SDL_Rect{1, 0, 0, 0}, SDL_Rect{0, -1, 0, 0}, SDL_Rect{-3, 2, 0, 0}})
    {
        tree.m_dest = moved;
        EXPECT_FALSE(tree.CoversTarget()) << moved.x << ", " << moved.y;
    }
    tree.m_dest = {0, 0, 0, 0}; // the size in m_dest plays no part
    EXPECT_TRUE(tree.CoversTarget());
    tree.SetTranslucent(180);
    EXPECT_FALSE(tree.CoversTarget());
    SDL_FreeSurface(tree.m_surface);

    CSprite keyed;
    keyed.m_target = screen;
    keyed.LoadSheet("ImgData/startpage.bmp", 0, 800, 600);
    EXPECT_TRUE(keyed.CoversTarget());
    keyed.SetColorKey();
    EXPECT_FALSE(keyed.CoversTarget());
    SDL_FreeSurface(keyed.m_surface);

    // A small picture, and one drawn by frames, cover nothing.
    EXPECT_FALSE(m_sheet.CoversTarget());
    CSprite small;
    small.m_target = m_target;
    small.m_surface = SDL_CreateRGBSurfaceWithFormat(0, 39, 40, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(small.m_surface, SDL_BLENDMODE_NONE);
    EXPECT_FALSE(small.CoversTarget());
    SDL_FreeSurface(small.m_surface);
}

// An opaque picture of the target's format is copied row by row, clipped like SDL's blit.
TEST_F(SpriteTest, AnOpaquePictureIsCopiedAndClippedLikeSDLsBlit)
{
    CSprite tree;
    tree.m_target = m_target;
    tree.Load("ImgData/baum.bmp");
    ASSERT_EQ(tree.m_surface->format->format, m_target->format->format);
    SDL_Surface* bySdl = SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(bySdl, nullptr);
    for (const SDL_Rect place :
         {SDL_Rect{0, 0, 0, 0}, SDL_Rect{-390, -280, 0, 0}, SDL_Rect{25, 31, 0, 0},
          SDL_Rect{-800, -5, 0, 0}, SDL_Rect{41, -700, 0, 0}})
    {
        SCOPED_TRACE(std::to_string(place.x) + ", " + std::to_string(place.y));
        SDL_FillRect(m_target, nullptr, 0x11223344u);
        SDL_FillRect(bySdl, nullptr, 0x11223344u);
        SDL_Rect expected = place;
        SDL_UpperBlit(tree.m_surface, nullptr, bySdl, &expected);
        tree.m_dest = place;
        tree.Draw();
        EXPECT_TRUE(SDL_RectEquals(&tree.m_dest, &expected));
        for (int y = 0; y < 40; ++y)
        {
            ASSERT_EQ(std::memcmp(static_cast<Uint8*>(m_target->pixels) + y * m_target->pitch,
                                  static_cast<Uint8*>(bySdl->pixels) + y * bySdl->pitch, 160),
                      0)
                << "row " << y;
        }
    }
    SDL_FreeSurface(bySdl);
    SDL_FreeSurface(tree.m_surface);
}

class MediaDeathTest : public ::testing::Test
{
protected:
    void SetUp() override { StartHeadlessFramework(); }
};

TEST_F(MediaDeathTest, AMissingBitmapEndsTheProgramWithItsName)
{
    EXPECT_EXIT(
        {
            CSprite sprite;
            sprite.m_target = CFramework::Get()->m_screen;
            sprite.LoadSheet("ImgData/fehlt.bmp", 4, 64, 64);
        },
        ::testing::ExitedWithCode(1), "^Fehler beim Laden der Bitmap: ImgData/fehlt.bmp\nFehler: ");
}

TEST_F(MediaDeathTest, ASheetNarrowerThanOneFrameIsRefused)
{
    EXPECT_EXIT(
        {
            CSprite sprite;
            sprite.LoadSheet("ImgData/flashbgr.bmp", 2, 64, 64);
        },
        ::testing::ExitedWithCode(1),
        "^Fehler beim Laden der Bitmap: ImgData/flashbgr.bmp\nFehler: ");
}

TEST_F(MediaDeathTest, AMissingSoundEndsTheProgramNamingTheFile)
{
    EXPECT_EXIT(CMySound::Get()->Load("Sound/fehlt.wav", CMySound::ST_BOING),
                ::testing::ExitedWithCode(1),
                "^Konnte Sound-Datei nicht laden!\nFehler: Sound/fehlt.wav\n");
    EXPECT_EXIT(CMySound::Get()->Load("Sound/fehlt.wav", CMySound::ST_MUSIC),
                ::testing::ExitedWithCode(1),
                "^Konnte Sound-Datei nicht laden!\nFehler: Sound/fehlt.wav\n");
}

// Without a display the message box cannot be shown, and showing it fails by setting SDL's
// error text. The error stream must still carry the reason the game stopped.
TEST_F(MediaDeathTest, AnAudioDeviceThatCannotOpenIsNamedOnTheStreamWhenTheBoxFails)
{
    ASSERT_EQ(SDL_getenv("DISPLAY"), nullptr) << "the box must fail for this test";
    EXPECT_EXIT(
        {
            Mix_CloseAudio();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            std::exit(CMySound::Get()->Init() ? 0 : 1);
        },
        ::testing::ExitedWithCode(1),
        "Konnte SDL_mixer nicht starten! Fehler: [^\n]*no-such-driver[^\n]*\n");
}

TEST_F(MediaDeathTest, AMissingFontEndsTheProgram)
{
    EXPECT_EXIT(CMyFont::Get()->Load("fonts/fehlt.ttf"), ::testing::ExitedWithCode(1),
                "^Konnte Schriftart nicht laden!\nFehler: ");
}

TEST(SoundTest, EachSlotIsFilledByItsTypeAndAnEmptySlotPlaysNothing)
{
    StartHeadlessFramework();
    const PausedAudio paused; // the sounds stay playing until they are counted
    CMySound sound;           // a second instance, so the game's sounds are left alone
    const char* file = "Sound/boing.wav";
    ASSERT_TRUE(sound.Load(file, CMySound::ST_BOING));
    ASSERT_TRUE(sound.Load(file, CMySound::ST_SUCCESS));
    ASSERT_TRUE(sound.Load(file, CMySound::ST_FAIL));
    EXPECT_NE(sound.m_boing, nullptr);
    EXPECT_NE(sound.m_success, nullptr);
    ASSERT_NE(sound.m_fail, nullptr);
    // Every other type fills the fail slot too.
    Mix_FreeChunk(sound.m_fail);
    sound.m_fail = nullptr;
    ASSERT_TRUE(sound.Load(file, 7));
    EXPECT_NE(sound.m_fail, nullptr);
    Mix_HaltChannel(-1);
    sound.Play(nullptr);
    EXPECT_EQ(Mix_Playing(-1), 0);
    sound.Play(sound.m_boing);
    sound.Play(sound.m_boing);
    EXPECT_EQ(Mix_Playing(-1), 2);
    Mix_HaltChannel(-1);
    Mix_FreeChunk(sound.m_boing);
    Mix_FreeChunk(sound.m_success);
    Mix_FreeChunk(sound.m_fail);
}
} // namespace
