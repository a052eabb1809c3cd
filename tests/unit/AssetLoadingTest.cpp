// Loading and releasing the game's assets: every sprite of the asset table with its frame
// geometry, colour key and translucency, the witch's sheets, the sounds, the two horses and
// the start values; and a release that is safe on a record that never loaded anything.
#include "GameFixture.h"

#include "app/CFramework.h"
#include "game/AssetTable.h"
#include "game/CWitch.h"
#include "media/CMySound.h"
#include "media/CSprite.h"

#include <filesystem>

namespace
{
using AssetLoadingTest = GameFixture;

// Every row of kSpriteAssets is checked against the loaded game through its member pointer, so a
// sprite added to the table is covered without changing this test.
TEST_F(AssetLoadingTest, EverySpriteIsLoadedAsTheTableSays)
{
    for (const SpriteAsset& asset : kSpriteAssets)
    {
        SCOPED_TRACE(asset.m_file);
        // m_field is a pointer to a CGame member, so this expression reads the sprite that the row
        // describes out of m_game.
        const CSprite* sprite = m_game.*asset.m_field;
        ASSERT_NE(sprite, nullptr);
        // The SDL queries below work on this surface, so a missing one has to end the test here.
        ASSERT_NE(sprite->m_surface, nullptr);
        EXPECT_EQ(sprite->m_target, CFramework::Get()->m_screen);
        EXPECT_EQ(SDL_HasColorKey(sprite->m_surface) == SDL_TRUE, asset.m_keyed);
        if (asset.m_keyed)
        {
            Uint32 key = 0;
            SDL_GetColorKey(sprite->m_surface, &key);
            // The key is stored as a pixel value in the surface's own format. Mapping magenta
            // through that same format keeps the comparison valid for any channel order or depth.
            EXPECT_EQ(key, SDL_MapRGB(sprite->m_surface->format, 255, 0, 255));
        }
        Uint8 alpha = 0;
        SDL_GetSurfaceAlphaMod(sprite->m_surface, &alpha);
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        SDL_GetSurfaceBlendMode(sprite->m_surface, &blend);
        // An m_alpha of 0 in the table means "no translucency", not "invisible": such a sprite
        // must keep SDL's full alpha modulation of 255.
        if (asset.m_alpha > 0)
        {
            EXPECT_EQ(alpha, asset.m_alpha);
            EXPECT_EQ(blend, SDL_BLENDMODE_BLEND);
        }
        else
        {
            EXPECT_EQ(alpha, 255);
        }
        if (asset.m_sheet)
        {
            EXPECT_EQ(sprite->m_frameWidth, asset.m_frameWidth);
            EXPECT_EQ(sprite->m_frameHeight, asset.m_frameHeight);
            EXPECT_EQ(sprite->m_frameCount, asset.m_frameCount);
            // Frames are found by row and column, so the row length must follow from the real
            // width of the bitmap: a sheet 640 pixels wide with 64-pixel frames has 10 per row.
            EXPECT_EQ(sprite->m_framesPerRow, sprite->m_surface->w / asset.m_frameWidth);
            // Whole rows times frames per row must hold at least the declared count. Spare cells
            // at the end are allowed, missing ones are not.
            EXPECT_GE(sprite->m_framesPerRow * (sprite->m_surface->h / asset.m_frameHeight),
                      asset.m_frameCount);
        }
    }
}

TEST_F(AssetLoadingTest, TheWitchAndTheSoundsAreLoaded)
{
    ASSERT_NE(m_game.m_witch, nullptr);
    const CSprite* witch = m_game.m_witch->m_witchSprite;
    const CSprite* flash = m_game.m_witch->m_flashSprite;
    ASSERT_NE(witch, nullptr);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(witch->m_frameWidth, 204);
    EXPECT_EQ(witch->m_frameHeight, 320);
    EXPECT_EQ(witch->m_frameCount, 3);
    EXPECT_EQ(SDL_HasColorKey(witch->m_surface), SDL_TRUE);
    Uint8 alpha = 0;
    SDL_GetSurfaceAlphaMod(flash->m_surface, &alpha);
    // The flash is drawn translucent at 146 of 255, about 57 percent, on top of its colour key.
    EXPECT_EQ(alpha, 146);
    EXPECT_EQ(SDL_HasColorKey(flash->m_surface), SDL_TRUE);

    const CMySound* sound = CMySound::Get();
    EXPECT_NE(sound->m_music, nullptr);
    EXPECT_NE(sound->m_boing, nullptr);
    EXPECT_NE(sound->m_success, nullptr);
    EXPECT_NE(sound->m_fail, nullptr);
}

TEST_F(AssetLoadingTest, StartValuesAndTheTwoHorses)
{
    EXPECT_EQ(m_game.m_state, GS_START);
    EXPECT_TRUE(m_game.m_running);
    EXPECT_FLOAT_EQ(m_game.m_spawnTimer, 10.5f);
    EXPECT_FLOAT_EQ(m_game.m_spawnInterval, CGame::kStartSpawnInterval);
    EXPECT_EQ(m_game.m_numberRange, 10);
    EXPECT_TRUE(m_game.m_additionMode);
    EXPECT_TRUE(m_game.m_scoreDirty);
    EXPECT_TRUE(m_game.m_highscoreDirty);
    EXPECT_FALSE(m_game.m_nameDirty);
    EXPECT_EQ(m_game.m_nameText, nullptr);

    // This must stop the test on a wrong count, because front() and back() are undefined on an
    // empty container.
    ASSERT_EQ(m_game.m_horses.size(), 2u);
    const CHorse& left = m_game.m_horses.front();
    const CHorse& right = m_game.m_horses.back();
    EXPECT_EQ(left.m_side, CHorse::kLeft);
    EXPECT_EQ(left.m_sprite, m_game.m_horseLeftSprite);
    EXPECT_EQ(left.m_box.x, 10);
    EXPECT_EQ(left.m_box.y, 384);
    EXPECT_EQ(right.m_side, CHorse::kRight);
    EXPECT_EQ(right.m_sprite, m_game.m_horseRightSprite);
    // The horses stand symmetrically on a picture 800 wide: the left one starts at 10, and the
    // right one ends at 520 + 270 = 790, also 10 from the edge.
    EXPECT_EQ(right.m_box.x, 520);
    EXPECT_EQ(right.m_box.y, 384);
    EXPECT_EQ(right.m_box.w, 270);
    EXPECT_EQ(right.m_box.h, 211);
}

TEST_F(AssetLoadingTest, FreeReleasesEverythingAndLeavesNothingBehind)
{
    // An apple and a drawn score are set up first, so that the release is also tested on text
    // surfaces made during play and not just on loaded assets.
    PlaceApple(10, 10, 4);
    m_game.DrawScore();
    m_game.Free();
    for (const SpriteAsset& asset : kSpriteAssets)
    {
        EXPECT_EQ(m_game.*asset.m_field, nullptr) << asset.m_file;
    }
    EXPECT_EQ(m_game.m_witch, nullptr);
    EXPECT_EQ(m_game.m_scoreText, nullptr);
    // The apple itself stays in the list after Free; only its text surface is gone.
    EXPECT_EQ(m_game.m_apples.front().m_textSurface, nullptr);
    m_game.Free(); // a second release finds nothing to free
}

// This uses no fixture, so the record is built and freed without the test starting the framework
// or loading a file.
TEST(GameRecordTest, AFreshRecordIsEmptyAndSafeToFree)
{
    CGame game;
    EXPECT_EQ(game.m_witch, nullptr);
    for (const SpriteAsset& asset : kSpriteAssets)
    {
        EXPECT_EQ(game.*asset.m_field, nullptr);
    }
    EXPECT_TRUE(game.m_apples.empty());
    EXPECT_TRUE(game.m_horses.empty());
    EXPECT_EQ(game.m_scoreText, nullptr);
    EXPECT_EQ(game.m_highscorePanel, nullptr);
    game.Free();
    EXPECT_EQ(game.m_witch, nullptr);
}

// Init has to fail inside the death test's child process, so this fixture starts just the
// framework and leaves creating the game to each test.
class AssetDeathTest : public ::testing::Test
{
protected:
    void SetUp() override { StartHeadlessFramework(); }
};

TEST_F(AssetDeathTest, AMissingStartPageEndsInitWithTheBitmapMessage)
{
    TempDir copy;
    // The folders are copied by relative path, so the tests must run from the directory that holds
    // ImgData and Sound.
    for (const char* folder : {"ImgData", "Sound"})
    {
        std::filesystem::copy(folder, copy.Path() + "/" + folder,
                              std::filesystem::copy_options::recursive);
    }
    // Just this one file is removed, so that the loads before it succeed and the message must name
    // the start page.
    std::filesystem::remove(copy.Path() + "/ImgData/startpage.bmp");
    // The statement runs in a child process, so the change of directory and the exit do not touch
    // the later tests, which still use relative paths.
    EXPECT_EXIT(
        {
            std::filesystem::current_path(copy.Path());
            CGame game;
            game.Init();
        },
        ::testing::ExitedWithCode(1),
        "^Fehler beim Laden der Bitmap: ImgData/startpage.bmp\nFehler: ");
}

TEST_F(AssetDeathTest, AMissingWitchSheetEndsInit)
{
    // With nothing to load at all, the message names the first bitmap Init asks for. This
    // therefore also fixes that the witch's sheet comes before the other pictures.
    TempDir empty;
    EXPECT_EXIT(
        {
            std::filesystem::current_path(empty.Path());
            CGame game;
            game.Init();
        },
        ::testing::ExitedWithCode(1),
        "^Fehler beim Laden der Bitmap: ImgData/witchey.bmp\nFehler: ");
}
} // namespace
