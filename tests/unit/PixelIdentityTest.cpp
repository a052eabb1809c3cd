// The sprites are prepared for fast blits (converted to the screen's format, run-length
// encoded, translucent ones without an alpha channel); the player must not see any of it.
// Each scene of the frame benchmark (play, play under the help overlay, start page) is drawn
// with the game's sprites and again with every sprite swapped for the plain 24-bit bitmap
// as SDL loads it, keyed and made translucent the same way; the screens must be equal byte
// for byte.
#include "GameFixture.h"

#include "bench/FrameScenes.h"

#include "app/CFramework.h"
#include "game/AssetTable.h"
#include "game/CWitch.h"
#include "media/CSprite.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// One sprite and the plain bitmap that stands in for its surface.
struct PlainSprite
{
    CSprite* sprite;
    SDL_Surface* plain;
};

// A bitmap loaded, keyed and made translucent with nothing but the plain SDL calls.
SDL_Surface* LoadPlain(const char* file, bool keyed, int alpha)
{
    SDL_Surface* surface = SDL_LoadBMP(file);
    if (surface == nullptr)
    {
        ADD_FAILURE() << file << ": " << SDL_GetError();
        return nullptr;
    }
    if (keyed)
    {
        SDL_SetColorKey(surface, SDL_TRUE, SDL_MapRGB(surface->format, 255, 0, 255));
    }
    if (alpha > 0)
    {
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(surface, static_cast<Uint8>(alpha));
    }
    return surface;
}

std::vector<Uint8> ScreenBytes()
{
    const SDL_Surface* screen = CFramework::Get()->m_screen;
    const auto* pixels = static_cast<const Uint8*>(screen->pixels);
    return std::vector<Uint8>(pixels, pixels + static_cast<std::size_t>(screen->pitch) * screen->h);
}

// "" when equal, else how many pixels differ and where the first one is.
std::string Difference(const std::vector<Uint8>& a, const std::vector<Uint8>& b, int pitch)
{
    if (a.size() != b.size())
    {
        return "sizes differ";
    }
    int differing = 0;
    std::string first;
    for (std::size_t i = 0; i + 4 <= a.size(); i += 4)
    {
        if (std::memcmp(&a[i], &b[i], 4) != 0)
        {
            if (differing++ == 0)
            {
                const std::size_t row = i / static_cast<std::size_t>(pitch);
                const std::size_t column = (i % static_cast<std::size_t>(pitch)) / 4;
                first = " first at x " + std::to_string(column) + ", y " + std::to_string(row);
            }
        }
    }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ," + first;
}

class PixelIdentityTest : public GameFixture
{
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        for (const SpriteAsset& asset : kSpriteAssets)
        {
            m_plain.push_back({m_game.*asset.field, LoadPlain(asset.file, asset.keyed, asset.alpha)});
        }
        m_plain.push_back({m_game.m_witch->m_witchSprite, LoadPlain("ImgData/witchey.bmp", true, 0)});
        m_plain.push_back({m_game.m_witch->m_flashSprite, LoadPlain("ImgData/flashbgr.bmp", true, 146)});
        FrameScenes::StoreHighscores();
    }
    void TearDown() override
    {
        for (PlainSprite& p : m_plain)
        {
            SDL_FreeSurface(p.plain);
        }
        GameFixture::TearDown();
    }

    // Exchanges every sprite's surface with its plain bitmap (a second call swaps back).
    void Swap()
    {
        for (PlainSprite& p : m_plain)
        {
            std::swap(p.sprite->m_surface, p.plain);
        }
    }

    // Draws the scene's steady frame with the game's sprites and with the plain bitmaps.
    void ExpectSameFrames(const char* scene)
    {
        SCOPED_TRACE(scene);
        FrameScenes::Settle(m_game);
        FrameScenes::DrawFrame(m_game);
        const std::vector<Uint8> prepared = ScreenBytes();
        Swap();
        FrameScenes::DrawFrame(m_game);
        const std::vector<Uint8> plain = ScreenBytes();
        Swap();
        EXPECT_EQ(Difference(prepared, plain, CFramework::Get()->m_screen->pitch), "");
    }

    std::vector<PlainSprite> m_plain;
};

TEST_F(PixelIdentityTest, TheComparisonIsBetweenDifferentlyPreparedSprites)
{
    // Otherwise the scene comparisons below would compare a loading with itself.
    const SDL_PixelFormat* screen = CFramework::Get()->m_screen->format;
    for (const PlainSprite& p : m_plain)
    {
        ASSERT_NE(p.plain, nullptr);
        EXPECT_EQ(p.plain->format->BitsPerPixel, 24);
        EXPECT_EQ(p.sprite->m_surface->format->BytesPerPixel, 4);
        EXPECT_EQ(p.sprite->m_surface->format->Rmask, screen->Rmask);
    }
    // Keyed, opaque pictures are run-length encoded once drawn; a keyed sheet's frames are.
    FrameScenes::BuildPlay(m_game);
    m_game.m_helpVisible = true;
    FrameScenes::DrawFrame(m_game);
    EXPECT_TRUE(m_game.m_helpSprite->m_surface->flags & SDL_RLEACCEL);
    // The striking witch shows frame 2, the left horse with one hit frame 1.
    ASSERT_EQ(m_game.m_witch->m_witchSprite->m_frames.size(), 3u);
    EXPECT_TRUE(m_game.m_witch->m_witchSprite->m_frames[2]->flags & SDL_RLEACCEL);
    ASSERT_EQ(m_game.m_horseLeftSprite->m_frames.size(), 4u);
    EXPECT_TRUE(m_game.m_horseLeftSprite->m_frames[1]->flags & SDL_RLEACCEL);
    EXPECT_EQ(m_game.m_appleSprite->m_frames.size(), 20u);
}

TEST_F(PixelIdentityTest, ThePlayScreenIsDrawnToTheSamePixels)
{
    FrameScenes::BuildPlay(m_game);
    ExpectSameFrames("play");
    // The witch's next frames, with the same scene around her.
    for (const float frame : {CWitch::kRest, CWitch::kBlink})
    {
        m_game.m_witch->m_frame = frame;
        ExpectSameFrames(frame == CWitch::kRest ? "witch resting" : "witch blinking");
    }
}

TEST_F(PixelIdentityTest, TheHelpOverlayIsDrawnToTheSamePixels)
{
    FrameScenes::BuildPlay(m_game);
    m_game.m_helpVisible = true;
    ExpectSameFrames("help over play");
    FrameScenes::BuildStart(m_game);
    m_game.m_helpVisible = true;
    ExpectSameFrames("help over the start page");
}

TEST_F(PixelIdentityTest, TheStartPageAndGameOverScreenAreDrawnToTheSamePixels)
{
    FrameScenes::BuildStart(m_game);
    ExpectSameFrames("start page");
    m_game.m_state = GS_GAMEOVER;
    ExpectSameFrames("game over");
}

// A translucent keyed sprite is blended by CSprite itself. Every pair of source and
// destination channel values, under several destination alphas and both alphas of the game,
// at places where the target clips it, must come out as SDL's own blit of the bitmap makes it.
TEST(TranslucentSpriteTest, BlendsEveryColourPairLikeSDL)
{
    StartHeadlessFramework();
    TempDir folder;
    const std::string file = folder.Path() + "/grid.bmp";
    SDL_Surface* grid = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 24, SDL_PIXELFORMAT_BGR24);
    ASSERT_NE(grid, nullptr);
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            const bool key = (x + y) % 37 == 0;
            const Uint32 colour = key ? SDL_MapRGB(grid->format, 255, 0, 255)
                                      : SDL_MapRGB(grid->format, static_cast<Uint8>(x),
                                                   static_cast<Uint8>(y),
                                                   static_cast<Uint8>(7 * x + y));
            std::memcpy(static_cast<Uint8*>(grid->pixels) + y * grid->pitch + 3 * x, &colour, 3);
        }
    }
    ASSERT_EQ(SDL_SaveBMP(grid, file.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(grid);

    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 300, 300, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    auto paint = [target](Uint32 alpha) {
        for (int y = 0; y < target->h; ++y)
        {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch);
            for (int x = 0; x < target->w; ++x)
            {
                // The destination's channels run against the source's: (y, x, 255 - x + y).
                const Uint32 sx = static_cast<Uint32>(x) & 0xFF;
                const Uint32 sy = static_cast<Uint32>(y) & 0xFF;
                row[x] = (alpha << 24) | (sy << 16) | (sx << 8) | ((255 - sx + sy) & 0xFF);
            }
        }
    };
    struct Place
    {
        int x, y;
    };
    for (const int alpha : {146, 180})
    {
        CSprite sprite;
        sprite.m_target = target;
        sprite.Load(file);
        sprite.SetColorKey();
        sprite.SetTranslucent(static_cast<Uint8>(alpha));
        SDL_Surface* plain = LoadPlain(file.c_str(), true, alpha);
        ASSERT_NE(plain, nullptr);
        for (const Uint32 destinationAlpha : {255u, 254u, 253u, 128u, 0u})
        {
            for (const Place place : {Place{0, 0}, Place{-10, -20}, Place{100, 90}, Place{290, 295}})
            {
                SCOPED_TRACE("alpha " + std::to_string(alpha) + ", destination alpha " +
                             std::to_string(destinationAlpha) + ", at " + std::to_string(place.x) +
                             ", " + std::to_string(place.y));
                paint(destinationAlpha);
                SDL_Rect bySdl{place.x, place.y, 0, 0};
                SDL_UpperBlit(plain, nullptr, target, &bySdl);
                const auto* pixels = static_cast<const Uint8*>(target->pixels);
                const std::vector<Uint8> expected(pixels, pixels + target->pitch * target->h);
                paint(destinationAlpha);
                sprite.m_dest = {place.x, place.y, 0, 0};
                sprite.Draw();
                const std::vector<Uint8> drawn(pixels, pixels + target->pitch * target->h);
                EXPECT_EQ(Difference(expected, drawn, target->pitch), "");
                EXPECT_TRUE(SDL_RectEquals(&sprite.m_dest, &bySdl));
            }
        }
        SDL_FreeSurface(plain);
        SDL_FreeSurface(sprite.m_surface);
    }
    SDL_FreeSurface(target);
}

TEST(SpriteWithoutTargetTest, KeepsItsBitmapAndDrawsLikeIt)
{
    StartHeadlessFramework();
    CSprite sprite; // no target while loading: nothing to convert to
    sprite.LoadSheet("ImgData/apple5.bmp", 20, 64, 64);
    sprite.SetColorKey();
    ASSERT_EQ(sprite.m_surface->format->BitsPerPixel, 24);
    EXPECT_FALSE(sprite.m_surface->flags & SDL_RLEACCEL);

    SDL_Surface* plain = LoadPlain("ImgData/apple5.bmp", true, 0);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(target, nullptr);
    sprite.m_target = target;
    std::vector<Uint8> drawn;
    for (SDL_Surface* from : {sprite.m_surface, plain})
    {
        SDL_FillRect(target, nullptr, 0xFF102030u);
        SDL_Rect frame{64 * 3, 0, 64, 64};
        SDL_Rect where{0, 0, 0, 0};
        if (from == sprite.m_surface)
        {
            sprite.m_dest = where;
            sprite.DrawFrame(3.0f);
        }
        else
        {
            SDL_UpperBlit(plain, &frame, target, &where);
        }
        const auto* pixels = static_cast<const Uint8*>(target->pixels);
        const std::vector<Uint8> bytes(pixels, pixels + target->pitch * target->h);
        if (drawn.empty())
        {
            drawn = bytes;
        }
        else
        {
            EXPECT_EQ(Difference(drawn, bytes, target->pitch), "");
        }
    }
    SDL_FreeSurface(target);
    SDL_FreeSurface(plain);
    SDL_FreeSurface(sprite.m_surface);
}
} // namespace
