// The sprites are prepared for fast blits (converted to the screen's format, run-length
// encoded, translucent ones without an alpha channel); the player must not see any of it.
// Each scene of the frame benchmark (play, play under the help overlay, start page) is drawn
// with the game's sprites and again with every sprite swapped for the plain 24-bit bitmap
// as SDL loads it, keyed and made translucent the same way; the screens must be equal byte
// for byte.
#include "GameFixture.h"

#include "bench/FrameScenes.h"

#include "app/CFramework.h"
#include "assets/BakedPictures.h"
#include "game/AssetTable.h"
#include "game/CWitch.h"
#include "media/CSprite.h"

#include <cstring>
#include <random>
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
            m_plain.push_back(
                {m_game.*asset.m_field, LoadPlain(asset.m_file, asset.m_keyed, asset.m_alpha)});
        }
        m_plain.push_back(
            {m_game.m_witch->m_witchSprite, LoadPlain(BakedPictures::kWitchey.file, true, 0)});
        m_plain.push_back(
            {m_game.m_witch->m_flashSprite, LoadPlain(BakedPictures::kFlashbgr.file, true, 146)});
        ASSERT_TRUE(FrameScenes::StoreHighscores());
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

    // Draws the scene's steady frame with the game's sprites, over a screen left full of
    // stray pixels, and as a plain frame: the screen filled black, then the state and the
    // overlay drawn with the plain bitmaps.
    void ExpectSameFrames(const char* scene)
    {
        SCOPED_TRACE(scene);
        FrameScenes::Settle(m_game);
        SDL_Surface* screen = CFramework::Get()->m_screen;
        SDL_FillRect(screen, nullptr, 0x80C0FFEEu);
        m_game.DrawFrame();
        const std::vector<Uint8> prepared = ScreenBytes();
        Swap();
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        m_game.DrawScreenState();
        if (m_game.m_helpVisible)
        {
            m_game.DrawHelpOverlay();
        }
        const std::vector<Uint8> plain = ScreenBytes();
        Swap();
        EXPECT_EQ(Difference(prepared, plain, screen->pitch), "");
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
    ASSERT_TRUE(FrameScenes::BuildPlay(m_game));
    m_game.m_helpVisible = true;
    m_game.DrawFrame();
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
    ASSERT_TRUE(FrameScenes::BuildPlay(m_game));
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
    ASSERT_TRUE(FrameScenes::BuildPlay(m_game));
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

// What the window shows, read back from the renderer (RGB888, 800 by 600).
std::vector<Uint8> WindowBytes()
{
    std::vector<Uint8> bytes(static_cast<std::size_t>(CFramework::kScreenWidth) * 4 *
                             CFramework::kScreenHeight);
    const int read =
        SDL_RenderReadPixels(CFramework::Get()->m_renderer, nullptr, SDL_PIXELFORMAT_RGB888,
                             bytes.data(), CFramework::kScreenWidth * 4);
    EXPECT_EQ(read, 0) << SDL_GetError();
    // The unused byte of each pixel says nothing about the picture.
    for (std::size_t i = 3; i < bytes.size(); i += 4)
    {
        bytes[i] = 0;
    }
    return bytes;
}

// The screen presented the plain way: uploaded into an ARGB texture (with SDL's default
// blend mode for it) that the renderer draws over the cleared window.
std::vector<Uint8> PresentedThroughArgbTexture(SDL_Texture* argb)
{
    const CFramework* framework = CFramework::Get();
    SDL_UpdateTexture(argb, nullptr, framework->m_screen->pixels, framework->m_screen->pitch);
    SDL_RenderClear(framework->m_renderer);
    SDL_RenderCopy(framework->m_renderer, argb, nullptr, nullptr);
    SDL_RenderPresent(framework->m_renderer);
    return WindowBytes();
}

int TranslucentScreenPixels()
{
    const SDL_Surface* screen = CFramework::Get()->m_screen;
    int count = 0;
    for (int y = 0; y < screen->h; ++y)
    {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(screen->pixels) + y * screen->pitch);
        for (int x = 0; x < screen->w; ++x)
        {
            count += (row[x] >> 24) != 255 ? 1 : 0;
        }
    }
    return count;
}

// The framework uploads the screen into a texture without an alpha channel, which the
// software renderer copies to the window row by row. The window must show exactly what an
// ARGB texture of the screen showed, although the screen is not opaque everywhere (SDL's
// blend of anti-aliased text leaves an alpha of 253 or 254 at the letters' edges). Checked
// in a window of 800 by 600, where the renderer neither scales nor filters.
TEST_F(PixelIdentityTest, TheWindowShowsWhatAnArgbTextureOfTheScreenShowed)
{
    CFramework* framework = CFramework::Get();
    int w = 0;
    int h = 0;
    ASSERT_TRUE(FrameScenes::UseScreenSizedWindow(w, h)) << "the window is " << w << "x" << h;
    SDL_Texture* argb = SDL_CreateTexture(framework->m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, w, h);
    ASSERT_NE(argb, nullptr) << SDL_GetError();

    auto expectSameWindow = [argb, framework](const std::string& scene)
    {
        SCOPED_TRACE(scene);
        framework->Present();
        const std::vector<Uint8> shown = WindowBytes();
        EXPECT_EQ(
            Difference(shown, PresentedThroughArgbTexture(argb), CFramework::kScreenWidth * 4), "");
    };
    ASSERT_TRUE(FrameScenes::BuildPlay(m_game));
    FrameScenes::Settle(m_game);
    EXPECT_GT(TranslucentScreenPixels(), 1000); // the edges of the apples' sums and the score
    expectSameWindow("play");
    m_game.m_helpVisible = true;
    m_game.DrawFrame();
    expectSameWindow("help over play");
    FrameScenes::BuildStart(m_game);
    FrameScenes::Settle(m_game);
    expectSameWindow("start page");

    // Every alpha over many colours, in runs of opaque pixels of every length.
    SDL_Surface* screen = framework->m_screen;
    std::minstd_rand random(7);
    for (int y = 0; y < screen->h; ++y)
    {
        auto* row =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch);
        for (int x = 0; x < screen->w; ++x)
        {
            const Uint32 colour = static_cast<Uint32>(random()) & 0xFFFFFFu;
            const Uint32 alpha = random() % 3 == 0 ? static_cast<Uint32>(random() % 256) : 255u;
            row[x] = (alpha << 24) | colour;
        }
    }
    expectSameWindow("random pixels");

    SDL_DestroyTexture(argb);
    SDL_SetWindowFullscreen(framework->m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_PumpEvents();
}

// A translucent keyed sprite is blended by CSprite itself. Every pair of source and
// destination channel values, under several destination alphas and both alphas of the game,
// at places where the target clips it, must come out as SDL's own blit of the bitmap makes it:
// four pixels at a time, and eight at a time where the processor has AVX2.
class TranslucentSpriteTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam() && !SDL_HasAVX2())
        {
            GTEST_SKIP() << "this processor has no AVX2";
        }
        m_saved = CSprite::s_wideBlend;
        CSprite::s_wideBlend = GetParam();
    }
    void TearDown() override { CSprite::s_wideBlend = m_saved; }
    bool m_saved = false;
};

INSTANTIATE_TEST_SUITE_P(Widths, TranslucentSpriteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("EightAtATime")
                                               : std::string("FourAtATime");
                         });

TEST_P(TranslucentSpriteTest, BlendsEveryColourPairLikeSDL)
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
            const Uint32 colour =
                key ? SDL_MapRGB(grid->format, 255, 0, 255)
                    : SDL_MapRGB(grid->format, static_cast<Uint8>(x), static_cast<Uint8>(y),
                                 static_cast<Uint8>(7 * x + y));
            std::memcpy(static_cast<Uint8*>(grid->pixels) + y * grid->pitch + 3 * x, &colour, 3);
        }
    }
    ASSERT_EQ(SDL_SaveBMP(grid, file.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(grid);

    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 300, 300, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    auto paint = [target](Uint32 alpha)
    {
        for (int y = 0; y < target->h; ++y)
        {
            auto* row =
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch);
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
            for (const Place place :
                 {Place{0, 0}, Place{-10, -20}, Place{100, 90}, Place{290, 295}})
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
