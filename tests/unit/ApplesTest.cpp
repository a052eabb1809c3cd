// Arithmetic apples: the problems drawn for every number range and kind (the Einmaleins's
// multiplication and division too, and that their texts fit the apple), the centred text,
// the fall and the turning frame counter, the truncated box, and CGame::UpdateApples
// (drawing before moving, dropping inactive apples and freeing their text).
#include "GameFixture.h"

#include "game/CApple.h"
#include "learn/TimesFacts.h"
#include "media/CMyFont.h"
#include "media/CSprite.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace
{
class ApplesTest : public GameFixture
{
};

// Reads an apple's text "a S b" into its two numbers and its sign; true when the text is
// exactly what formatting those three again makes (nothing cut off, nothing extra).
bool ReadProblem(const std::string& text, int& left, char& sign, int& right)
{
    if (std::sscanf(text.c_str(), "%d %c %d", &left, &sign, &right) != 3)
    {
        return false;
    }
    char again[32];
    std::snprintf(again, sizeof(again), "%d %c %d", left, sign, right);
    return text == again;
}

struct ProblemCase
{
    int range;
    bool addition;
};

class ApplesProblemTest : public GameFixture, public ::testing::WithParamInterface<ProblemCase>
{
};

// 500 apples per range and kind: the text reads back as "a + b" or "s - x", the result is
// the text's arithmetic, operands lie in 1..range, a subtraction never gives 0 or less, and
// the text is what the formatting made of the operands (nothing cut off).
TEST_P(ApplesProblemTest, ProblemsFollowTheRulesOverManyDraws)
{
    const ProblemCase c = GetParam();
    int smallest = c.range;
    int largest = 1;
    for (int n = 0; n < 500; ++n)
    {
        // The problem reseeds from the calendar time plus a drawn value; within one second
        // that chain can cycle, so each apple starts from a generator state of its own.
        std::srand(static_cast<unsigned>(n) * 7919u + static_cast<unsigned>(c.range));
        CApple apple(c.range, m_game.m_appleSprite, 100.0f, 100.0f, c.addition);
        SDL_FreeSurface(apple.m_textSurface);
        ASSERT_EQ(apple.m_range, c.range);
        ASSERT_EQ(apple.m_addition, c.addition);

        int left = 0;
        int right = 0;
        char sign = 0;
        ASSERT_TRUE(ReadProblem(apple.m_problem, left, sign, right)) << apple.m_problem;

        if (c.addition)
        {
            ASSERT_EQ(sign, '+') << apple.m_problem;
            ASSERT_GE(left, 1) << apple.m_problem;
            ASSERT_LE(left, c.range) << apple.m_problem;
            ASSERT_GE(right, 1) << apple.m_problem;
            ASSERT_LE(right, c.range) << apple.m_problem;
            ASSERT_EQ(apple.m_result, left + right) << apple.m_problem;
            smallest = std::min({smallest, left, right});
            largest = std::max({largest, left, right});
        }
        else
        {
            ASSERT_EQ(sign, '-') << apple.m_problem;
            // The minuend is the sum of both operands; both the subtrahend and the result
            // are operands.
            ASSERT_GE(right, 1) << apple.m_problem;
            ASSERT_LE(right, c.range) << apple.m_problem;
            ASSERT_EQ(apple.m_result, left - right) << apple.m_problem;
            ASSERT_GE(apple.m_result, 1) << apple.m_problem;
            ASSERT_LE(apple.m_result, c.range) << apple.m_problem;
            smallest = std::min({smallest, right, apple.m_result});
            largest = std::max({largest, right, apple.m_result});
        }
    }
    if (c.range <= 20)
    {
        // Both ends of the operand range come up.
        EXPECT_EQ(smallest, 1);
        EXPECT_EQ(largest, c.range);
    }
}

INSTANTIATE_TEST_SUITE_P(RangesAndKinds, ApplesProblemTest,
                         ::testing::Values(ProblemCase{10, true}, ProblemCase{10, false},
                                           ProblemCase{20, true}, ProblemCase{20, false},
                                           ProblemCase{99, true}, ProblemCase{99, false}),
                         [](const ::testing::TestParamInfo<ProblemCase>& info)
                         {
                             return "Range" + std::to_string(info.param.range) +
                                    (info.param.addition ? "Addition" : "Subtraction");
                         });

struct TimesCase
{
    int range;
    ProblemKind kind;
    int productLimit; // every number on the apple and the answer lie within 1..this
    int facts;        // a · b with factors 1..10 and the product within the limit
};

// Per range and kind, 3000 apples: the text is "a · b" (the Latin-1 middle dot) or
// "c : b" made of the apple's numbers, the answer is right, every number lies within the
// range's limit, and every fact of the range comes up. The texts fit well inside the apple.
TEST_F(ApplesTest, TimesAndDividedByStayInTheirRangeAndReachEveryFact)
{
    const TimesCase cases[] = {
        {10, PK_TIMES, 10, 27},  {10, PK_DIVIDE, 10, 27},  {20, PK_TIMES, 20, 46},
        {20, PK_DIVIDE, 20, 46}, {99, PK_TIMES, 100, 100}, {99, PK_DIVIDE, 100, 100},
        {15, PK_TIMES, 10, 27}, // another range is 10
    };
    TTF_Font* font = CMyFont::Get()->m_smallFont;
    int widest = 0;
    std::string widestText;
    for (const TimesCase& c : cases)
    {
        const std::string label =
            std::to_string(c.range) + (c.kind == PK_TIMES ? " mal" : " geteilt");
        EXPECT_EQ(TimesFacts::Count(c.range), c.facts) << label;
        std::set<std::pair<int, int>> seen;
        for (int n = 0; n < 3000; ++n)
        {
            std::srand(static_cast<unsigned>(n) * 7919u + static_cast<unsigned>(c.range));
            CApple apple(c.range, m_game.m_appleSprite, 100.0f, 100.0f, c.kind);
            ASSERT_NE(apple.m_textSurface, nullptr);
            const int w = apple.m_textSurface->w;
            SDL_FreeSurface(apple.m_textSurface);
            ASSERT_EQ(apple.m_kind, c.kind) << label;
            ASSERT_FALSE(apple.m_addition) << label;

            int left = 0;
            int right = 0;
            char sign = 0;
            ASSERT_TRUE(ReadProblem(apple.m_problem, left, sign, right)) << apple.m_problem;
            ASSERT_EQ(apple.m_left, left) << apple.m_problem;
            ASSERT_EQ(apple.m_right, right) << apple.m_problem;
            for (const int number : {left, right, apple.m_result})
            {
                ASSERT_GE(number, 1) << label << ": " << apple.m_problem;
                ASSERT_LE(number, c.productLimit) << label << ": " << apple.m_problem;
            }
            ASSERT_LE(right, 10) << apple.m_problem;
            if (c.kind == PK_TIMES)
            {
                ASSERT_EQ(sign, '\xB7') << apple.m_problem;
                ASSERT_LE(left, 10) << apple.m_problem;
                ASSERT_EQ(apple.m_result, left * right) << apple.m_problem;
                seen.insert({left, right});
            }
            else
            {
                ASSERT_EQ(sign, ':') << apple.m_problem;
                ASSERT_LE(apple.m_result, 10) << apple.m_problem;
                ASSERT_EQ(apple.m_result * right, left) << apple.m_problem;
                seen.insert({apple.m_result, right});
            }
            if (w > widest)
            {
                widest = w;
                widestText = apple.m_problem;
            }
        }
        EXPECT_EQ(static_cast<int>(seen.size()), c.facts) << label;
    }
    // The widest text ("100 : 10") is no wider than the widest sum's "198 - 99" rendered the
    // same way (the widths differ a little between the platforms' font renderers), and it
    // lies inside the apple's box.
    SDL_Surface* sum = CMyFont::RenderBold(font, "198 - 99");
    ASSERT_NE(sum, nullptr);
    EXPECT_LE(widest, sum->w) << widestText;
    SDL_FreeSurface(sum);
    EXPECT_LT(widest, CApple::kSize) << widestText;
}

TEST_F(ApplesTest, RangesOtherThan10Or20Or99BecomeTen)
{
    for (const int range : {15, 0, -3, 100})
    {
        for (int n = 0; n < 50; ++n)
        {
            CApple apple(range, m_game.m_appleSprite, 0.0f, 0.0f, true);
            SDL_FreeSurface(apple.m_textSurface);
            ASSERT_EQ(apple.m_range, 10) << range;
            ASSERT_GE(apple.m_result, 2) << apple.m_problem;
            ASSERT_LE(apple.m_result, 20) << apple.m_problem;
        }
    }
}

// The problems follow the generator's seed and the calendar clock it is reseeded from, and
// nothing else: the same seed at the same clock repeats them, another clock changes them.
TEST_F(ApplesTest, TheSeedAndTheCalendarClockDecideTheProblems)
{
    const auto problems = [this](std::uint32_t calendar)
    {
        s_calendarSeconds = calendar;
        std::srand(4242u);
        std::string drawn;
        for (int n = 0; n < 20; ++n)
        {
            CApple apple(99, m_game.m_appleSprite, 0.0f, 0.0f, n % 2 == 0);
            SDL_FreeSurface(apple.m_textSurface);
            drawn += apple.m_problem + ";";
        }
        return drawn;
    };
    const std::string first = problems(kCalendarStart);
    EXPECT_EQ(problems(kCalendarStart), first);
    EXPECT_NE(problems(kCalendarStart + 1), first);
}

TEST_F(ApplesTest, NewAppleIsActiveWithItsTextCentredOnTheFrame)
{
    // Covers the widest texts too ("198 - 99").
    for (const bool addition : {true, false})
    {
        for (int n = 0; n < 50; ++n)
        {
            CApple apple(99, m_game.m_appleSprite, 12.0f, 34.0f, addition);
            EXPECT_TRUE(apple.m_active);
            ASSERT_NE(apple.m_textSurface, nullptr);
            TTF_Font* font = CMyFont::Get()->m_smallFont;
            TTF_SetFontStyle(font, TTF_STYLE_BOLD);
            int w = 0;
            int h = 0;
            ASSERT_EQ(TTF_SizeText(font, apple.m_problem.c_str(), &w, &h), 0);
            EXPECT_EQ(apple.m_textOffsetX, (64 - w) / 2) << apple.m_problem;
            EXPECT_EQ(apple.m_textOffsetY, (64 - h) / 2) << apple.m_problem;
            EXPECT_EQ(apple.m_textSurface->w, w) << apple.m_problem;
            EXPECT_EQ(apple.m_box.x, 12);
            EXPECT_EQ(apple.m_box.y, 34);
            SDL_FreeSurface(apple.m_textSurface);
        }
    }
}

TEST_F(ApplesTest, BoxYIsTruncatedTowardZeroAboveTheScreen)
{
    CApple& apple = PlaceApple(50.0f, -60.0f, 5);
    EXPECT_EQ(apple.m_box.y, -60);
    SetElapsed(0.015f); // 0.3 pixels: -59.7
    apple.Fall();
    EXPECT_FLOAT_EQ(apple.m_y, -59.7f);
    EXPECT_EQ(apple.m_box.y, -59);

    CApple& made = PlaceApple(50.5f, -59.5f, 5);
    EXPECT_EQ(made.m_box.x, 50);
    EXPECT_EQ(made.m_box.y, -59);
}

struct FallCase
{
    const char* name;
    float y;
    float frame;
    float elapsed;
    float expectedY;
    float expectedFrame;
    bool expectedActive;
};

TEST_F(ApplesTest, FallMovesTurnsAndLeavesPlayBelow590)
{
    const FallCase cases[] = {
        {"ordinary frame", 100.0f, 3.0f, 0.25f, 105.0f, 8.0f, true},
        {"exactly 590 stays", 589.0f, 0.0f, 0.05f, 590.0f, 1.0f, true},
        {"past 590 leaves", 589.0f, 0.0f, 0.0625f, 590.25f, 1.25f, false},
        {"counter reaching exactly 20 wraps to 0", 100.0f, 19.0f, 0.05f, 101.0f, 0.0f, true},
        {"long frame reduced by 20 once", 100.0f, 5.0f, 1.5f, 130.0f, 15.0f, true},
        {"very long frame stays above 20", 100.0f, 5.0f, 2.5f, 150.0f, 35.0f, true},
    };
    for (const FallCase& c : cases)
    {
        CApple& apple = PlaceApple(200.0f, c.y, 5);
        apple.m_frame = c.frame;
        SetElapsed(c.elapsed);
        apple.Fall();
        EXPECT_FLOAT_EQ(apple.m_y, c.expectedY) << c.name;
        EXPECT_EQ(apple.m_box.y, static_cast<int>(c.expectedY)) << c.name;
        EXPECT_FLOAT_EQ(apple.m_frame, c.expectedFrame) << c.name;
        EXPECT_EQ(apple.m_active, c.expectedActive) << c.name;
        EXPECT_FLOAT_EQ(apple.m_x, 200.0f) << c.name;
    }
}

TEST_F(ApplesTest, FrameCounterPastTheSheetDrawsOnlyWhatLiesInTheBitmap)
{
    CApple& apple = PlaceApple(300.0f, 200.0f, 5);
    apple.m_frame = 19.0f;
    SetElapsed(1.5f);
    apple.Fall();
    ASSERT_FLOAT_EQ(apple.m_frame, 29.0f);

    CSprite* sheet = m_game.m_appleSprite;
    const int n = 29;
    const int srcX = sheet->m_frameWidth * (n % sheet->m_framesPerRow);
    const int srcY = sheet->m_frameHeight * (n / sheet->m_framesPerRow);
    const int visibleW = std::min(srcX + sheet->m_frameWidth, sheet->m_surface->w) - srcX;
    const int visibleH = std::min(srcY + sheet->m_frameHeight, sheet->m_surface->h) - srcY;

    ClearScreen();
    apple.Draw();
    // The blit writes back what it drew: never more than the bitmap holds there.
    if (visibleW <= 0 || visibleH <= 0)
    {
        EXPECT_EQ(sheet->m_dest.w * sheet->m_dest.h, 0);
    }
    else
    {
        EXPECT_EQ(sheet->m_dest.w, visibleW);
        EXPECT_EQ(sheet->m_dest.h, visibleH);
    }
    EXPECT_EQ(apple.m_textRect.x, 300 + apple.m_textOffsetX);
    EXPECT_EQ(apple.m_textRect.y, 230 + apple.m_textOffsetY);
}

TEST_F(ApplesTest, UpdateApplesDrawsEachAppleWhereItStoodThenMovesIt)
{
    PaintFrame(m_game.m_appleSprite, 0, 0x123456);
    CApple& apple = PlaceApple(100.0f, 100.0f, 5);
    ClearScreen();
    SetElapsed(1.0f);
    m_game.UpdateApples();

    EXPECT_FLOAT_EQ(apple.m_y, 120.0f);
    EXPECT_FLOAT_EQ(apple.m_frame, 0.0f); // one whole turn
    // Frame 0 at the old place: its top rows are drawn, nothing below its old bottom.
    EXPECT_EQ(ScreenPixel(101, 101), 0x123456u);
    EXPECT_EQ(ScreenPixel(162, 163), 0x123456u);
    EXPECT_EQ(ScreenPixel(101, 170), 0x000000u);
    EXPECT_EQ(ScreenPixel(99, 101), 0x000000u);
    EXPECT_EQ(apple.m_textRect.x, 100 + apple.m_textOffsetX);
    EXPECT_EQ(apple.m_textRect.y, 100 + apple.m_textOffsetY);
}

TEST_F(ApplesTest, UpdateApplesDropsConsecutiveInactiveApplesAndFreesTheirText)
{
    PlaceApple(10.0f, 100.0f, 1);
    CApple& second = PlaceApple(20.0f, 595.0f, 2);
    CApple& third = PlaceApple(30.0f, 596.0f, 3);
    PlaceApple(40.0f, 100.0f, 4);
    second.m_active = false;
    third.m_active = false;
    SDL_Surface* secondText = HoldSurface(second.m_textSurface);
    SDL_Surface* thirdText = HoldSurface(third.m_textSurface);

    SetElapsed(0.05f);
    m_game.UpdateApples();

    ASSERT_EQ(m_game.m_apples.size(), 2u);
    EXPECT_EQ(m_game.m_apples.front().m_result, 1);
    EXPECT_EQ(m_game.m_apples.back().m_result, 4);
    // Both the apple after the first dropped one and the one after that moved.
    EXPECT_FLOAT_EQ(m_game.m_apples.front().m_y, 101.0f);
    EXPECT_FLOAT_EQ(m_game.m_apples.back().m_y, 101.0f);
    // The game released each text exactly once.
    EXPECT_EQ(secondText->refcount, 1);
    EXPECT_EQ(thirdText->refcount, 1);
    SDL_FreeSurface(secondText);
    SDL_FreeSurface(thirdText);
}

TEST_F(ApplesTest, UpdateApplesDropsAnInactiveLastApple)
{
    PlaceApple(10.0f, 100.0f, 1);
    CApple& last = PlaceApple(20.0f, 580.0f, 2);
    SetElapsed(0.75f); // 580 -> 595: drawn, moved and made inactive, still listed
    m_game.UpdateApples();
    ASSERT_EQ(m_game.m_apples.size(), 2u);
    EXPECT_FALSE(last.m_active);
    SDL_Surface* lastText = HoldSurface(last.m_textSurface);

    m_game.UpdateApples();
    ASSERT_EQ(m_game.m_apples.size(), 1u);
    EXPECT_EQ(m_game.m_apples.front().m_result, 1);
    EXPECT_EQ(lastText->refcount, 1);
    SDL_FreeSurface(lastText);
}
} // namespace
