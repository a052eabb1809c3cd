// Score effects and the score display: where and when an effect is drawn as it sinks and
// when it goes, the ten-digit score text rendered only after a change and where it shows,
// and the help overlay freezing the play world while horses, lives and score stay drawn.
#include "GameFixture.h"

#include "game/CWitch.h"
#include "media/CMyFont.h"
#include "media/CSprite.h"

#include <cstring>

namespace
{
constexpr Uint32 kEffectColour = 0x3366CC;
constexpr Uint32 kOtherColour = 0x22AA44;

class EffectsScoreTest : public GameFixture
{
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        for (int frame = 0; frame < 6; ++frame)
        {
            PaintFrame(m_game.m_effectSprite, frame, frame == 3 ? kEffectColour : kOtherColour);
        }
    }

    CScoreEffect& MakeEffect(float x, float y, int frame)
    {
        m_game.m_effects.emplace_back(m_game.m_effectSprite, x, y, frame);
        return m_game.m_effects.back();
    }

    // One call of UpdateEffects on a cleared screen.
    void Update(float seconds)
    {
        ClearScreen();
        SetElapsed(seconds);
        m_game.UpdateEffects();
    }

    // True when the surfaces hold the same pixels.
    static bool SamePixels(const SDL_Surface* a, const SDL_Surface* b)
    {
        if (a->w != b->w || a->h != b->h || a->format->format != b->format->format)
        {
            return false;
        }
        const int rowBytes = a->w * a->format->BytesPerPixel;
        for (int y = 0; y < a->h; ++y)
        {
            if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                            static_cast<const Uint8*>(b->pixels) + y * b->pitch, rowBytes) != 0)
            {
                return false;
            }
        }
        return true;
    }

    // The score text shows exactly the given digits.
    void ExpectScoreText(const char* digits)
    {
        ASSERT_NE(m_game.m_scoreText, nullptr);
        SDL_Surface* expected = CMyFont::RenderBold(CMyFont::Get()->m_smallFont, digits);
        ASSERT_NE(expected, nullptr);
        EXPECT_TRUE(SamePixels(m_game.m_scoreText, expected)) << "not " << digits;
        SDL_FreeSurface(expected);
    }
};

TEST_F(EffectsScoreTest, EffectIsDrawnWhereItWasMadeThenSinksAndGoesAtAgeOne)
{
    CScoreEffect& effect = MakeEffect(100.0f, 200.0f, 3);
    Update(0.5f);
    // Drawn at its start place in its own frame.
    EXPECT_EQ(ScreenPixel(100, 200), kEffectColour);
    EXPECT_EQ(ScreenPixel(163, 263), kEffectColour);
    EXPECT_EQ(ScreenPixel(100, 264), 0u);
    EXPECT_FLOAT_EQ(effect.m_y, 210.0f);
    EXPECT_EQ(effect.m_box.y, 210);
    EXPECT_FLOAT_EQ(effect.m_age, 0.5f);

    Update(0.5f);
    // Half a second later: 10 pixels lower.
    EXPECT_EQ(ScreenPixel(100, 209), 0u);
    EXPECT_EQ(ScreenPixel(100, 210), kEffectColour);
    EXPECT_EQ(ScreenPixel(163, 273), kEffectColour);
    ASSERT_EQ(effect.m_age, 1.0f);

    // An age of exactly one second: removed, not drawn.
    Update(0.0f);
    EXPECT_TRUE(m_game.m_effects.empty());
    EXPECT_EQ(ScreenPixel(100, 220), 0u);
}

TEST_F(EffectsScoreTest, EffectMadeLowGoesTheCallAfterItPasses590)
{
    MakeEffect(300.0f, 580.0f, 3);
    const float drawnAt[] = {580.0f, 585.0f, 590.0f};
    for (const float y : drawnAt)
    {
        Update(0.25f);
        ASSERT_EQ(m_game.m_effects.size(), 1u) << y;
        EXPECT_EQ(ScreenPixel(301, static_cast<int>(y)), kEffectColour) << y;
        EXPECT_EQ(ScreenPixel(301, static_cast<int>(y) - 1), 0u) << y;
    }
    // It passed 590 at an age of 0.75 s and is gone without being drawn again.
    Update(0.0f);
    EXPECT_TRUE(m_game.m_effects.empty());
    EXPECT_EQ(ScreenPixel(301, 596), 0u);
}

TEST_F(EffectsScoreTest, EachEffectKeepsItsOwnPlaceAndFrameAndExpiredOnesDoNotStopTheWalk)
{
    MakeEffect(10.0f, 10.0f, 3).m_age = 1.0f;
    MakeEffect(100.0f, 100.0f, 3);
    MakeEffect(200.0f, 100.0f, 5).m_age = 1.5f;
    MakeEffect(300.0f, 100.0f, 4);
    Update(0.0f);
    ASSERT_EQ(m_game.m_effects.size(), 2u);
    EXPECT_EQ(ScreenPixel(10, 10), 0u);
    EXPECT_EQ(ScreenPixel(100, 100), kEffectColour);
    EXPECT_EQ(ScreenPixel(200, 100), 0u);
    EXPECT_EQ(ScreenPixel(300, 100), kOtherColour);
}

TEST_F(EffectsScoreTest, ScoreShowsTenDigitsAndIsRenderedAgainOnlyAfterAChange)
{
    PaintFrame(m_game.m_scoreLabelSprite, 0, 0x204080);
    // Init marks the text for rendering: ten zeros from the first frame.
    ASSERT_TRUE(m_game.m_scoreDirty);
    ClearScreen();
    m_game.DrawScore();
    EXPECT_FALSE(m_game.m_scoreDirty);
    ExpectScoreText("0000000000");
    // The label at (691, 10), 99 by 33.
    EXPECT_EQ(ScreenPixel(691, 10), 0x204080u);
    EXPECT_EQ(ScreenPixel(789, 42), 0x204080u);
    EXPECT_EQ(ScreenPixel(690, 10), 0u);
    EXPECT_EQ(ScreenPixel(691, 43), 0u);

    // A score changed without the mark is not rendered again.
    m_game.m_score = 500;
    m_game.DrawScore();
    ExpectScoreText("0000000000");

    // A matching answer marks it.
    PlaceApple(100.0f, 100.0f, 6);
    m_game.m_answer = "6";
    m_game.SubmitAnswer();
    ASSERT_TRUE(m_game.m_scoreDirty);
    const int score = m_game.m_score;
    ASSERT_GT(score, 500);
    ClearScreen();
    m_game.DrawScore();
    char digits[20];
    SDL_snprintf(digits, sizeof(digits), "%010d", score);
    ExpectScoreText(digits);

    // The digits are blitted with their corner at (700, 17).
    const SDL_Surface* text = m_game.m_scoreText;
    ASSERT_EQ(text->format->BytesPerPixel, 4);
    bool found = false;
    for (int y = 0; y < text->h && !found; ++y)
    {
        for (int x = 0; x < text->w && !found; ++x)
        {
            const Uint32 pixel = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(text->pixels) + y * text->pitch)[x];
            Uint8 r, g, b, a;
            SDL_GetRGBA(pixel, text->format, &r, &g, &b, &a);
            if (a == 255)
            {
                EXPECT_EQ(ScreenPixel(700 + x, 17 + y), 0xFFFFFFu) << x << "," << y;
                found = true;
            }
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(EffectsScoreTest, ResetMarksTheScoreForRenderingAsTenZeros)
{
    m_game.m_score = 700;
    m_game.m_scoreDirty = true;
    m_game.DrawScore();
    ExpectScoreText("0000000700");
    m_game.Reset(true);
    m_game.DrawScore();
    ExpectScoreText("0000000000");
}

TEST_F(EffectsScoreTest, HelpOverlayFreezesApplesEffectsSpawningAndSpeedUp)
{
    PaintFrame(m_game.m_livesSprite, 0, 0x405060);
    m_game.StartPlaying();
    m_game.m_helpVisible = true;
    CApple& apple = PlaceApple(100.0f, 420.0f, 5); // over the left horse's catch line
    CScoreEffect& effect = MakeEffect(300.0f, 300.0f, 3);
    m_game.m_spawnTimer = 3.0f;
    m_game.m_difficultyTimer = 89.0f;
    const float witchTimer = m_game.m_witch->m_timer;

    ClearScreen();
    SetElapsed(2.0f);
    m_game.DrawScreenState();

    ASSERT_EQ(m_game.m_apples.size(), 1u);
    EXPECT_FLOAT_EQ(apple.m_y, 420.0f);
    EXPECT_FLOAT_EQ(apple.m_frame, 0.0f);
    EXPECT_EQ(m_game.m_horses.front().m_hits, 0);
    ASSERT_EQ(m_game.m_effects.size(), 1u);
    EXPECT_FLOAT_EQ(effect.m_y, 300.0f);
    EXPECT_FLOAT_EQ(effect.m_age, 0.0f);
    EXPECT_FLOAT_EQ(m_game.m_spawnTimer, 3.0f);
    EXPECT_FLOAT_EQ(m_game.m_difficultyTimer, 89.0f);
    EXPECT_FLOAT_EQ(m_game.m_spawnInterval, 3.5f);
    // The witch goes on; lives and score are still drawn.
    EXPECT_FLOAT_EQ(m_game.m_witch->m_timer, witchTimer + 2.0f);
    EXPECT_EQ(ScreenPixel(221, 555), 0x405060u);
    EXPECT_NE(m_game.m_scoreText, nullptr);

    // Hidden again, the same frame time moves everything.
    m_game.m_helpVisible = false;
    m_game.DrawScreenState();
    EXPECT_EQ(m_game.m_difficultyTimer, 0.0f);
    EXPECT_EQ(m_game.m_spawnInterval, 3.0f);
    EXPECT_EQ(m_game.m_horses.front().m_hits, 1);
    EXPECT_EQ(m_game.m_apples.size(), 1u); // the caught apple went, a new one came
    EXPECT_FLOAT_EQ(m_game.m_apples.front().m_y, -20.0f);
}
} // namespace
