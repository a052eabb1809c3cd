// The witch and her lightning: blinking after the blink delay, the strike's length, a strike
// cutting a blink short, the delay kept between 1 and 6 seconds; the line plot (major axis,
// the end point left out, clipping to the surface) and the striped lightning bands.
#include "GameFixture.h"

#include "app/CFramework.h"
#include "game/CWitch.h"

#include <algorithm>
#include <list>
#include <string>
#include <vector>

namespace
{
constexpr Uint32 kYellow = 0xFFFF00;
constexpr Uint32 kRed = 0xFF0000;

class WitchTest : public GameFixture
{
protected:
    CWitch& Witch() { return *m_game.m_witch; }

    void Animate(float seconds)
    {
        SetElapsed(seconds);
        Witch().Animate();
    }
};

TEST_F(WitchTest, FirstBlinkStartsAtTheDelayAndLastsHalfASecond)
{
    ASSERT_EQ(Witch().m_frame, CWitch::kRest);
    for (int n = 0; n < 6; ++n)
    {
        Animate(0.5f);
        ASSERT_EQ(Witch().m_frame, CWitch::kRest) << n;
    }
    Animate(0.4999f);
    ASSERT_EQ(Witch().m_frame, CWitch::kRest);
    Witch().m_timer = 3.0f;
    Animate(0.5f); // exactly 3.5 s
    EXPECT_EQ(Witch().m_frame, CWitch::kBlink);
    EXPECT_EQ(Witch().m_timer, 0.0f);

    Animate(0.25f);
    EXPECT_EQ(Witch().m_frame, CWitch::kBlink);
    Animate(0.25f);
    EXPECT_EQ(Witch().m_frame, CWitch::kRest);
    EXPECT_EQ(Witch().m_timer, 0.0f);
    // The first step of the walk goes down by 0 or 1 second; the next goes up.
    EXPECT_TRUE(CWitch::s_blinkDelay == 3.5f || CWitch::s_blinkDelay == 2.5f)
        << CWitch::s_blinkDelay;
    EXPECT_TRUE(CWitch::s_walkUp);
}

TEST_F(WitchTest, StrikeShowsItsFrameForSevenTenthsThenRestsOrBlinks)
{
    const std::list<SDL_Rect> targets{{100, 200, 64, 64}, {300, 50, 64, 64}};
    Animate(1.0f);
    Witch().Strike(targets);
    EXPECT_EQ(Witch().m_frame, CWitch::kStrike);
    EXPECT_EQ(Witch().m_timer, 0.0f);
    ASSERT_EQ(Witch().m_targets.size(), 2u);
    EXPECT_EQ(Witch().m_targets.back().x, 300);

    Animate(0.35f);
    EXPECT_EQ(Witch().m_frame, CWitch::kStrike);
    Animate(0.3499f);
    EXPECT_EQ(Witch().m_frame, CWitch::kStrike);
    Witch().m_timer = 0.35f;
    Animate(0.35f); // exactly 0.7 s
    EXPECT_TRUE(Witch().m_frame == CWitch::kRest || Witch().m_frame == CWitch::kBlink)
        << Witch().m_frame;
    EXPECT_EQ(Witch().m_timer, 0.0f);
}

TEST_F(WitchTest, StrikeReplacesTargetsAndRestartsItsTime)
{
    Witch().Strike({{1, 2, 64, 64}, {3, 4, 64, 64}});
    Animate(0.5f);
    Witch().Strike({{5, 6, 64, 64}});
    EXPECT_EQ(Witch().m_timer, 0.0f);
    ASSERT_EQ(Witch().m_targets.size(), 1u);
    EXPECT_EQ(Witch().m_targets.front().x, 5);
    Animate(0.5f);
    EXPECT_EQ(Witch().m_frame, CWitch::kStrike);
}

TEST_F(WitchTest, StrikeDuringABlinkEndsItWithoutAStepOfTheWalk)
{
    Animate(3.5f);
    ASSERT_EQ(Witch().m_frame, CWitch::kBlink);
    Animate(0.25f);
    Witch().Strike({{100, 100, 64, 64}});
    Animate(0.35f);
    Animate(0.35f);
    ASSERT_NE(Witch().m_frame, CWitch::kStrike);
    EXPECT_EQ(CWitch::s_blinkDelay, 3.5f);
    EXPECT_FALSE(CWitch::s_walkUp);
}

TEST_F(WitchTest, BlinkDelayOutsideOneToSixIsPutBackOnTheNextAnimate)
{
    const struct
    {
        float delay;
        float expected;
    } cases[] = {{0.5f, 3.5f}, {1.0f, 3.5f}, {1.5f, 1.5f},
                 {5.5f, 5.5f}, {6.0f, 3.5f}, {6.5f, 3.5f}};
    for (const auto& c : cases)
    {
        // During a strike, so that no blink takes a step of the walk.
        Witch().Strike({{0, 0, 64, 64}});
        CWitch::s_blinkDelay = c.delay;
        Animate(0.0f);
        EXPECT_EQ(CWitch::s_blinkDelay, c.expected) << c.delay;
    }
    // Put back before the blink test: a delay of 0.5 does not make her blink after 0.6 s.
    Witch().m_frame = CWitch::kRest;
    Witch().m_timer = 0.0f;
    CWitch::s_blinkDelay = 0.5f;
    Animate(0.6f);
    EXPECT_EQ(Witch().m_frame, CWitch::kRest);
}

// A surface like the screen (800 by 600, 32-bit ARGB) whose pixels lie inside a larger,
// zeroed buffer: ten guard rows above and below and 16 spare pixels at the end of each row
// (pitch padding), so that a write outside the surface can be seen.
class LineSurface
{
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr int kStride = kWidth + 16;
    static constexpr int kGuardRows = 10;

    LineSurface() : m_buffer(static_cast<size_t>(kStride) * (kHeight + 2 * kGuardRows), 0u)
    {
        m_surface =
            SDL_CreateRGBSurfaceFrom(&m_buffer[kStride * kGuardRows], kWidth, kHeight, 32,
                                     kStride * 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    }
    ~LineSurface() { SDL_FreeSurface(m_surface); }
    LineSurface(const LineSurface&) = delete;
    LineSurface& operator=(const LineSurface&) = delete;

    SDL_Surface* Get() const { return m_surface; }

    Uint32 At(int x, int y) const
    {
        return m_buffer[static_cast<size_t>(kStride) * (y + kGuardRows) + x] & 0x00FFFFFFu;
    }

    // The drawn pixels inside the surface, as "x,y" strings.
    std::vector<std::string> Drawn() const
    {
        std::vector<std::string> drawn;
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
            {
                if (At(x, y) != 0)
                {
                    drawn.push_back(std::to_string(x) + "," + std::to_string(y));
                }
            }
        }
        return drawn;
    }

    // Words written outside the surface: in the guard rows or the padding of any row.
    int WrittenOutside() const
    {
        int count = 0;
        for (int row = 0; row < kHeight + 2 * kGuardRows; ++row)
        {
            const bool guard = row < kGuardRows || row >= kHeight + kGuardRows;
            for (int x = guard ? 0 : kWidth; x < kStride; ++x)
            {
                count += m_buffer[static_cast<size_t>(kStride) * row + x] != 0 ? 1 : 0;
            }
        }
        return count;
    }

private:
    std::vector<Uint32> m_buffer;
    SDL_Surface* m_surface = nullptr;
};

TEST(DrawLineTest, ShallowLineFromTheWitchLeavesOutTheWitchsEnd)
{
    LineSurface s;
    CWitch::DrawLine(378.0f, 322.0f, 100.0f, 400.0f, 255, s.Get());
    EXPECT_EQ(s.At(378, 322), 0u);
    EXPECT_EQ(s.At(100, 400), kYellow);
    EXPECT_EQ(s.Drawn().size(), 278u); // one pixel per column from 100 to 377
    EXPECT_EQ(s.WrittenOutside(), 0);
}

TEST(DrawLineTest, SteepLineLeavesOutTheLowerEnd)
{
    LineSurface s;
    CWitch::DrawLine(378.0f, 322.0f, 400.0f, 500.0f, 0, s.Get());
    EXPECT_EQ(s.At(378, 322), kRed);
    EXPECT_EQ(s.At(400, 500), 0u);
    EXPECT_EQ(s.Drawn().size(), 178u); // one pixel per row from 322 to 499

    LineSurface up;
    CWitch::DrawLine(400.0f, 500.0f, 378.0f, 322.0f, 0, up.Get());
    EXPECT_EQ(up.Drawn(), s.Drawn());
}

TEST(DrawLineTest, EqualDistancesAreWalkedAlongX)
{
    LineSurface s;
    CWitch::DrawLine(10.0f, 0.0f, 0.0f, 10.0f, 255, s.Get());
    // Walked from x 0 to 9: the end with the larger x, (10, 0), is left out.
    std::vector<std::string> expected;
    for (int x = 0; x < 10; ++x)
    {
        expected.push_back(std::to_string(x) + "," + std::to_string(10 - x));
    }
    std::vector<std::string> drawn = s.Drawn();
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected);
}

TEST(DrawLineTest, VerticalLineIsWalkedAlongYAndAPointDrawsNothing)
{
    LineSurface s;
    CWitch::DrawLine(50.0f, 10.0f, 50.0f, 20.0f, 255, s.Get());
    std::vector<std::string> expected;
    for (int y = 10; y < 20; ++y)
    {
        expected.push_back("50," + std::to_string(y));
    }
    EXPECT_EQ(s.Drawn(), expected);

    LineSurface point;
    CWitch::DrawLine(5.0f, 5.0f, 5.0f, 5.0f, 255, point.Get());
    EXPECT_TRUE(point.Drawn().empty());
    EXPECT_EQ(point.WrittenOutside(), 0);
}

TEST(DrawLineTest, LinesPartlyOffTheSurfaceDrawOnlyTheirOnScreenPart)
{
    const struct
    {
        float x0, y0, x1, y1;
        int onScreen;
        int edgeX, edgeY; // an on-screen pixel next to where the line leaves
    } cases[] = {
        {-20.0f, 100.0f, 20.0f, 100.0f, 20, 0, 100},    // off the left
        {790.0f, 50.0f, 830.0f, 50.0f, 10, 799, 50},    // off the right into the padding
        {700.0f, 590.0f, 700.0f, 640.0f, 10, 700, 599}, // off the bottom
        {382.0f, -28.0f, 378.0f, 322.0f, 322, 382, 0},  // to an apple above the top edge
        {-100.0f, -50.0f, 900.0f, 650.0f, 800, -1, 0},  // across the whole width
    };
    for (const auto& c : cases)
    {
        LineSurface s;
        CWitch::DrawLine(c.x0, c.y0, c.x1, c.y1, 255, s.Get());
        EXPECT_EQ(static_cast<int>(s.Drawn().size()), c.onScreen) << c.x0 << "," << c.y0;
        if (c.edgeX >= 0)
        {
            EXPECT_EQ(s.At(c.edgeX, c.edgeY), kYellow) << c.x0 << "," << c.y0;
        }
        EXPECT_EQ(s.WrittenOutside(), 0) << c.x0 << "," << c.y0;
    }
}

class LightningTest : public GameFixture
{
protected:
    // The seven stripes of one band along a screen row: from the band's first lit pixel at
    // or right of fromX, yellow at even offsets and red at odd ones, then more of the band.
    static void ExpectStripes(int row, int fromX, int toX)
    {
        int x = fromX;
        while (x < toX && ScreenPixel(x, row) == 0)
        {
            ++x;
        }
        ASSERT_LT(x, toX) << "no band on row " << row;
        for (int i = 0; i < 7; ++i)
        {
            EXPECT_EQ(ScreenPixel(x + i, row), i % 2 == 0 ? kYellow : kRed)
                << "row " << row << " offset " << i;
        }
    }

    static bool RowIsDark(int row, int fromX, int toX)
    {
        for (int x = fromX; x < toX; ++x)
        {
            if (ScreenPixel(x, row) != 0)
            {
                return false;
            }
        }
        return true;
    }
};

TEST_F(LightningTest, OneTargetGetsABandOfSevenAlternatingStripes)
{
    m_game.m_witch->m_targets = {{100, 400, 64, 64}};
    ClearScreen();
    m_game.m_witch->DrawLightning();
    for (const int row : {340, 380, 420})
    {
        ExpectStripes(row, 0, 400);
    }
    // The band ends at the apple's centre: nothing below it.
    EXPECT_TRUE(RowIsDark(433, 0, 800));
}

TEST_F(LightningTest, ThreeTargetsEachGetTheirBandIncludingOneAboveTheScreen)
{
    m_game.m_witch->m_targets = {{0, 500, 64, 64}, {700, 500, 64, 64}, {350, -60, 64, 64}};
    ClearScreen();
    m_game.m_witch->DrawLightning();
    ExpectStripes(450, 0, 378);   // down to the left
    ExpectStripes(450, 400, 800); // down to the right
    ExpectStripes(100, 300, 500); // up, beyond the top edge
    ExpectStripes(0, 300, 500);
}

TEST_F(LightningTest, LightningAndFlashAreDrawnOnlyWhileSheStrikes)
{
    CWitch& witch = *m_game.m_witch;
    witch.Strike({{0, 500, 64, 64}});
    ClearScreen();
    witch.Draw();
    ExpectStripes(450, 0, 300);

    SetElapsed(0.7f);
    witch.Animate();
    ASSERT_NE(witch.m_frame, CWitch::kStrike);
    ClearScreen();
    witch.Draw();
    EXPECT_TRUE(RowIsDark(450, 0, 300));
}
} // namespace
