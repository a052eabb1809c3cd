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
    // A keyed, opaque sheet is run-length encoded once it has been drawn.
    FrameScenes::BuildPlay(m_game);
    FrameScenes::DrawFrame(m_game);
    EXPECT_TRUE(m_game.m_appleSprite->m_surface->flags & SDL_RLEACCEL);
    EXPECT_TRUE(m_game.m_witch->m_witchSprite->m_surface->flags & SDL_RLEACCEL);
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
