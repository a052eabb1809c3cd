// Answering with digit keys and Space: reading the typed number, removing and scoring every
// apple that carries it (points, effects, sounds, the witch's targets), and what a wrong,
// empty or overlong answer leaves behind.
#include "GameFixture.h"

#include "game/Answer.h"
#include "game/CWitch.h"

#include <climits>
#include <vector>

namespace
{
// Tests type through key presses and then read the game's state directly. Since SetUp leaves the
// score text rendered, m_scoreDirty tells whether the submission itself touched the score.
class AnswerTest : public GameFixture
{
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The score text is rendered, so that a later m_scoreDirty means a change.
        m_game.DrawScore();
        // A fatal failure in SetUp keeps the test body from running, so no test judges a flag that
        // was already set.
        ASSERT_FALSE(m_game.m_scoreDirty);
    }

    // Takes digits only, because any other character would be turned into an unrelated scancode.
    void TypeDigits(const char* digits)
    {
        for (const char* c = digits; *c != '\0'; ++c)
        {
            // SDL's digit scancodes run from 1 to 9 with 0 after them, so '0' needs its own case;
            // '7' becomes SDL_SCANCODE_1 + 6.
            Press(*c == '0' ? SDL_SCANCODE_0
                            : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (*c - '1')));
        }
    }

    // Keeps the list's order, so comparing with it also checks that the remaining apples were not
    // reordered.
    std::vector<int> Results() const
    {
        std::vector<int> results;
        for (const CApple& apple : m_game.m_apples)
        {
            results.push_back(apple.m_result);
        }
        return results;
    }

    // Nothing but the fail sound and the cleared answer came of the submission.
    void ExpectNothingMatched(const std::vector<int>& results)
    {
        EXPECT_EQ(Results(), results);
        EXPECT_EQ(m_game.m_score, 0);
        EXPECT_FALSE(m_game.m_scoreDirty);
        EXPECT_TRUE(m_game.m_effects.empty());
        EXPECT_TRUE(m_game.m_answer.empty());
        EXPECT_NE(m_game.m_witch->m_frame, CWitch::kStrike);
        EXPECT_EQ(PlayingChannels(), 1);
    }
};

TEST(ParseAnswerTest, ReadsDigitsWithLeadingZerosAndCapsAtTheLargestInt)
{
    EXPECT_EQ(ParseAnswer(""), 0);
    EXPECT_EQ(ParseAnswer("007"), 7);
    EXPECT_EQ(ParseAnswer("198"), 198);
    EXPECT_EQ(ParseAnswer("2147483647"), INT_MAX);
    // One past INT_MAX must stop at the cap instead of overflowing; the next input exceeds 64 bits
    // too, so a wider integer alone would not pass.
    EXPECT_EQ(ParseAnswer("2147483648"), INT_MAX);
    EXPECT_EQ(ParseAnswer("99999999999999999999999999"), INT_MAX);
}

TEST_F(AnswerTest, SpaceWithNothingTypedSubmitsZeroAndOnlyFails)
{
    PlaceApple(100.0f, 100.0f, 3);
    PlaceApple(200.0f, 100.0f, 5);
    Press(SDL_SCANCODE_SPACE);
    ExpectNothingMatched({3, 5});
}

TEST_F(AnswerTest, WrongAnswerKeepsApplesAndScoreAndClearsTheAnswer)
{
    PlaceApple(100.0f, 100.0f, 3);
    PlaceApple(200.0f, 100.0f, 5);
    TypeDigits("4");
    // Shows that the digit arrived, so the empty answer checked afterwards is the submission's
    // work.
    EXPECT_EQ(m_game.m_answer, "4");
    Press(SDL_SCANCODE_SPACE);
    ExpectNothingMatched({3, 5});
}

TEST_F(AnswerTest, VeryLongDigitStringMatchesNothingAndIsCleared)
{
    PlaceApple(100.0f, 100.0f, 198);
    // What the 10-digit prefix would give if it wrapped around 32 bits.
    PlaceApple(200.0f, 100.0f, 1410065407);
    // 9999999999 - 2 * 4294967296 = 1410065407. No apple here carries INT_MAX, so a capped answer
    // matches nothing either.
    TypeDigits("99999999999999999999");
    Press(SDL_SCANCODE_SPACE);
    ExpectNothingMatched({198, 1410065407});
}

TEST_F(AnswerTest, OverlongAnswerReadsAsTheLargestInt)
{
    PlaceApple(100.0f, 100.0f, INT_MAX);
    // Set directly, so that all twenty digits reach the submission whatever the key handling would
    // keep.
    m_game.m_answer = "99999999999999999999";
    m_game.SubmitAnswer();
    EXPECT_TRUE(m_game.m_apples.empty());
    EXPECT_EQ(m_game.m_effects.size(), 1u);
}

TEST_F(AnswerTest, LeadingZerosAreIgnored)
{
    PlaceApple(100.0f, 100.0f, 7);
    // Shares its digits with the typed text but not its value: the match is by number.
    PlaceApple(200.0f, 100.0f, 70);
    TypeDigits("007");
    Press(SDL_SCANCODE_SPACE);
    EXPECT_EQ(Results(), std::vector<int>{70});
    EXPECT_EQ(PlayingChannels(), 1); // one success
}

TEST_F(AnswerTest, OneSpaceRemovesEveryAppleWithTheResultEachWithItsOwnPoints)
{
    // These references are used after further apples are placed, so the container must not move
    // its elements as it grows.
    CApple& older = PlaceApple(100.4f, 50.7f, 12);
    PlaceApple(200.0f, 60.0f, 5);
    CApple& newer = PlaceApple(300.0f, 80.0f, 12);
    // The test's own reference keeps the surface readable once the game has released its apple's.
    SDL_Surface* olderText = HoldSurface(older.m_textSurface);
    SDL_Surface* newerText = HoldSurface(newer.m_textSurface);
    // Copied by value, because the apples and the references to them are gone after Space.
    const SDL_Rect olderBox = older.m_box;
    const SDL_Rect newerBox = newer.m_box;

    TypeDigits("12");
    Press(SDL_SCANCODE_SPACE);

    EXPECT_EQ(Results(), std::vector<int>{5});
    EXPECT_TRUE(m_game.m_answer.empty());
    EXPECT_TRUE(m_game.m_scoreDirty);
    ASSERT_EQ(m_game.m_effects.size(), 2u);
    const CScoreEffect& first = m_game.m_effects.front();
    const CScoreEffect& second = m_game.m_effects.back();
    // Effects at the boxes' whole-pixel corners, frames 0..4 standing for 100..500 points.
    EXPECT_EQ(first.m_x, 100.0f);
    // 50.7 is cut to 50, where rounding would give 51.
    EXPECT_EQ(first.m_y, 50.0f);
    EXPECT_EQ(second.m_x, 300.0f);
    EXPECT_EQ(second.m_y, 80.0f);
    for (const CScoreEffect& effect : m_game.m_effects)
    {
        EXPECT_GE(effect.m_frame, 0);
        EXPECT_LE(effect.m_frame, 4);
        EXPECT_EQ(effect.m_age, 0.0f);
        EXPECT_EQ(effect.m_sprite, m_game.m_effectSprite);
    }
    // The points vary, so the expected score comes from the frames: 0 and 4 would give 100 + 500 =
    // 600.
    EXPECT_EQ(m_game.m_score, (first.m_frame + 1) * 100 + (second.m_frame + 1) * 100);
    EXPECT_EQ(PlayingChannels(), 2); // the success sound once per apple

    // The witch strikes both, the older apple first.
    EXPECT_EQ(m_game.m_witch->m_frame, CWitch::kStrike);
    EXPECT_EQ(m_game.m_witch->m_timer, 0.0f);
    ASSERT_EQ(m_game.m_witch->m_targets.size(), 2u);
    EXPECT_EQ(m_game.m_witch->m_targets.front().x, olderBox.x);
    EXPECT_EQ(m_game.m_witch->m_targets.front().y, olderBox.y);
    EXPECT_EQ(m_game.m_witch->m_targets.back().x, newerBox.x);
    EXPECT_EQ(m_game.m_witch->m_targets.back().y, newerBox.y);

    // Each removed apple's text was released once.
    EXPECT_EQ(olderText->refcount, 1);
    EXPECT_EQ(newerText->refcount, 1);
    // Gives back the test's reference, the last one left.
    SDL_FreeSurface(olderText);
    SDL_FreeSurface(newerText);
}

TEST_F(AnswerTest, ScoreAddsUpOverSubmissions)
{
    int expected = 0;
    for (int n = 0; n < 20; ++n)
    {
        PlaceApple(100.0f, 100.0f, 9);
        TypeDigits("9");
        Press(SDL_SCANCODE_SPACE);
        // Nothing updates the effects between rounds, so they pile up and the last one belongs to
        // this round's apple.
        ASSERT_EQ(m_game.m_effects.size(), static_cast<size_t>(n + 1));
        expected += (m_game.m_effects.back().m_frame + 1) * 100;
        ASSERT_EQ(m_game.m_score, expected);
    }
}

TEST_F(AnswerTest, InactiveAppleStillListedIsMatchedAndOneThatDoesNotMatchIsLeftAlone)
{
    // An apple below 590 goes inactive when it falls but stays listed until the next UpdateApples,
    // and an answer can still hit it in between.
    CApple& sunk = PlaceApple(100.0f, 595.0f, 8);
    sunk.m_active = false;
    CApple& other = PlaceApple(200.0f, 596.0f, 9);
    other.m_active = false;
    // Needs no extra reference, as this apple stays in the list and keeps its text.
    SDL_Surface* otherText = other.m_textSurface;

    TypeDigits("8");
    Press(SDL_SCANCODE_SPACE);

    ASSERT_EQ(Results(), std::vector<int>{9});
    EXPECT_FALSE(m_game.m_apples.front().m_active);
    EXPECT_EQ(m_game.m_apples.front().m_textSurface, otherText);
    EXPECT_EQ(m_game.m_effects.size(), 1u);
    EXPECT_GT(m_game.m_score, 0);
    EXPECT_EQ(m_game.m_witch->m_frame, CWitch::kStrike);
}
} // namespace
