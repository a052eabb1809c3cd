// Horses and collisions: where the horses stand, where they catch apples, hits and the hit
// markers and boing, fallen horses, the end of a game with its stored score, and the
// horses' and lives indicators' frames on the screen.
#include "GameFixture.h"

#include "media/CSprite.h"

#include <SDL_mixer.h>

#include <string>
#include <vector>

namespace
{
// Exercises the collision check and the horse update separately, with hits and apples set by hand.
// CheckCollisions removes the apples that meet a horse, counts the hits up to three, leaves a
// marker for each and starts the boing. UpdateHorses draws the horses, marks one with three hits
// as fallen, and ends the game and stores its score once it finds both down. No test here runs the
// main loop, so each result belongs to the calls made in the test.
class HorsesTest : public GameFixture
{
protected:
    CHorse& Left() { return m_game.m_horses.front(); }
    CHorse& Right() { return m_game.m_horses.back(); }

    // Puts a horse straight into the fallen state, hits and flag together, without a collision
    // that would leave a marker and a sound behind.
    void Fell(CHorse& horse)
    {
        horse.m_hits = 3;
        horse.m_alive = false;
    }
};

TEST_F(HorsesTest, InitPlacesTheLeftHorseFirstAndBothOnTheGround)
{
    ASSERT_EQ(m_game.m_horses.size(), 2u);
    struct
    {
        const CHorse& horse;
        int side;
        int x;
        CSprite* sprite;
    } expected[] = {{Left(), CHorse::kLeft, 10, m_game.m_horseLeftSprite},
                    {Right(), CHorse::kRight, 520, m_game.m_horseRightSprite}};
    for (const auto& e : expected)
    {
        EXPECT_EQ(e.horse.m_side, e.side);
        EXPECT_EQ(e.horse.m_x, static_cast<float>(e.x));
        EXPECT_EQ(e.horse.m_y, 384.0f);
        EXPECT_EQ(e.horse.m_box.x, e.x);
        EXPECT_EQ(e.horse.m_box.y, 384);
        EXPECT_EQ(e.horse.m_box.w, 270);
        EXPECT_EQ(e.horse.m_box.h, 211);
        EXPECT_EQ(e.horse.m_hits, 0);
        EXPECT_TRUE(e.horse.m_alive);
        EXPECT_EQ(e.horse.m_sprite, e.sprite);
    }
}

// An apple's position and the hits each horse should have after one check. Zero for both means
// that the apple is not caught and stays in the list.
struct CatchCase
{
    float x;
    float y;
    int leftHits;
    int rightHits;
};

TEST_F(HorsesTest, ApplesAreCaughtOnlyOverTheSpansAndAcrossTheCatchLine)
{
    // The cases stand on both sides of each limit. Across, x 209 still hits the left horse and 210
    // misses, 526 misses and 527 hits the right one. Down, y 386 and 448 hit while 385 and 449
    // miss. Fractions count as if cut off: 385.9 misses like 385, and 448.9 hits like 448.
    const CatchCase cases[] = {
        {209.0f, 400.0f, 1, 0}, {210.0f, 400.0f, 0, 0}, {526.0f, 400.0f, 0, 0},
        {527.0f, 400.0f, 0, 1}, {0.0f, 400.0f, 1, 0},   {735.0f, 400.0f, 0, 1},
        {100.0f, 385.0f, 0, 0}, {100.0f, 386.0f, 1, 0}, {100.0f, 448.0f, 1, 0},
        {100.0f, 449.0f, 0, 0}, {600.0f, 385.9f, 0, 0}, {600.0f, 448.9f, 0, 1},
    };
    for (const CatchCase& c : cases)
    {
        Left().m_hits = 0;
        Right().m_hits = 0;
        m_game.m_effects.clear();
        // With the audio devices paused a sound does not end by itself, so the boing of the case
        // before would be counted again.
        Mix_HaltChannel(-1);
        const bool caught = c.leftHits + c.rightHits > 0;

        PlaceApple(c.x, c.y, 5);
        m_game.CheckCollisions();

        EXPECT_EQ(Left().m_hits, c.leftHits) << c.x << "," << c.y;
        EXPECT_EQ(Right().m_hits, c.rightHits) << c.x << "," << c.y;
        EXPECT_EQ(m_game.m_apples.size(), caught ? 0u : 1u) << c.x << "," << c.y;
        EXPECT_EQ(m_game.m_effects.size(), caught ? 1u : 0u) << c.x << "," << c.y;
        EXPECT_EQ(PlayingChannels(), caught ? 1 : 0) << c.x << "," << c.y;
        m_game.Reset(true); // drops what was not caught
    }
}

TEST_F(HorsesTest, TwoApplesInOneFrameGiveTwoMarkersTwoHitsAndOneBoing)
{
    CApple& first = PlaceApple(50.4f, 420.6f, 5);
    PlaceApple(600.0f, 400.0f, 6);
    // Taken before the check, while the apple still exists: the check removes it, and the
    // reference to it must not be used afterwards.
    SDL_Surface* firstText = HoldSurface(first.m_textSurface);
    m_game.CheckCollisions();

    EXPECT_TRUE(m_game.m_apples.empty());
    EXPECT_EQ(Left().m_hits, 1);
    EXPECT_EQ(Right().m_hits, 1);
    EXPECT_TRUE(Left().m_alive);
    ASSERT_EQ(m_game.m_effects.size(), 2u);
    for (const CScoreEffect& effect : m_game.m_effects)
    {
        EXPECT_EQ(effect.m_frame, CScoreEffect::kHitMarker);
    }
    // The marker takes the apple's place with the fraction cut off, not rounded: 420.6 becomes
    // 420.
    EXPECT_EQ(m_game.m_effects.front().m_x, 50.0f);
    EXPECT_EQ(m_game.m_effects.front().m_y, 420.0f);
    EXPECT_EQ(PlayingChannels(), 1);
    EXPECT_EQ(m_game.m_score, 0);
    // A count of one shows that the removed apple gave up its reference and just the test's own is
    // left.
    EXPECT_EQ(firstText->refcount, 1);
    SDL_FreeSurface(firstText);
}

TEST_F(HorsesTest, AppleAfterARemovedAppleMeetsTheSameHorseAndTheLastEndsTheWalk)
{
    PlaceApple(20.0f, 400.0f, 1);  // hits the left horse
    PlaceApple(30.0f, 410.0f, 2);  // right after it: hits the same horse
    PlaceApple(300.0f, 400.0f, 3); // between the horses
    PlaceApple(40.0f, 420.0f, 4);  // the last one: hits, fells the left horse
    // Apples are removed while the list is being walked. Skipping the neighbour of a removed apple
    // would leave the second one behind, and a wrong step after the last would run past the end.
    m_game.CheckCollisions();

    ASSERT_EQ(m_game.m_apples.size(), 1u);
    EXPECT_EQ(m_game.m_apples.front().m_result, 3);
    EXPECT_EQ(Left().m_hits, 3);
    EXPECT_FALSE(Left().m_alive);
    EXPECT_EQ(Right().m_hits, 0);
    EXPECT_EQ(m_game.m_effects.size(), 3u);
    EXPECT_EQ(PlayingChannels(), 1);
}

TEST_F(HorsesTest, FallenHorseStillCatchesApplesAndStaysAtThreeHits)
{
    // With two hits already counted, the first apple brings the third and the second meets a
    // fallen horse, so the limit of three is also tested within a single check.
    Left().m_hits = 2;
    PlaceApple(20.0f, 400.0f, 1);
    PlaceApple(30.0f, 400.0f, 2);
    m_game.CheckCollisions();
    EXPECT_EQ(Left().m_hits, 3);
    EXPECT_FALSE(Left().m_alive);
    // Silences the boing of the first check, so that the channel counted at the end belongs to the
    // second.
    Mix_HaltChannel(-1);

    PlaceApple(20.0f, 400.0f, 4);
    m_game.CheckCollisions();
    EXPECT_TRUE(m_game.m_apples.empty());
    EXPECT_EQ(Left().m_hits, 3);
    EXPECT_FALSE(Left().m_alive);
    // Two markers from the first check and one from the second, as the effects are not cleared in
    // between.
    ASSERT_EQ(m_game.m_effects.size(), 3u);
    EXPECT_EQ(m_game.m_effects.back().m_frame, CScoreEffect::kHitMarker);
    EXPECT_EQ(PlayingChannels(), 1);
}

TEST_F(HorsesTest, OneFallenHorseDoesNotEndTheGame)
{
    m_game.StartPlaying();
    Fell(Left());
    m_game.UpdateHorses();
    EXPECT_EQ(m_game.m_state, GS_PLAYING);
    EXPECT_TRUE(StoredRows().empty());
}

TEST_F(HorsesTest, ThirdHitFellsAHorseAndTheGameEndsOnTheFollowingFrame)
{
    m_game.StartPlaying();
    Fell(Left());
    Right().m_hits = 3; // hit in the last frame, not yet marked as fallen
    // This update marks the right horse as fallen but does not end the game; the next one finds
    // both down and does.
    m_game.UpdateHorses();
    EXPECT_EQ(m_game.m_state, GS_PLAYING);
    EXPECT_FALSE(Right().m_alive);
    m_game.UpdateHorses();
    EXPECT_EQ(m_game.m_state, GS_GAMEOVER);
}

TEST_F(HorsesTest, BothFallenEndTheGameAndStoreItOnceAsNoname)
{
    m_game.StartPlaying();
    m_game.m_score = 700;
    // Cleared beforehand, so that the flag checked below must have been set by the end of the
    // game.
    m_game.m_highscoreDirty = false;
    Fell(Left());
    Fell(Right());
    m_game.UpdateHorses();

    EXPECT_EQ(m_game.m_state, GS_GAMEOVER);
    // The empty name is replaced in the game record itself and not just in the stored row, so the
    // next game carries it on.
    EXPECT_EQ(m_game.m_playerName, "noname");
    EXPECT_TRUE(m_game.m_highscoreDirty);
    EXPECT_EQ(StoredRows(), std::vector<std::string>{"noname:700"});

    // Another game-over frame of the same game (F5 on the game-over screen) stores nothing.
    m_game.StartPlaying();
    // StartPlaying does not stand the horses up again, so this first update ends the game at once.
    m_game.UpdateHorses();
    EXPECT_EQ(m_game.m_state, GS_GAMEOVER);
    EXPECT_EQ(StoredRows(), std::vector<std::string>{"noname:700"});

    // A new game from the game-over screen is stored as a row of its own.
    m_game.Reset(true);
    // Unlike StartPlaying alone, the Reset before it lets the next end of a game be stored again,
    // and it keeps the name.
    m_game.StartPlaying();
    EXPECT_EQ(m_game.m_playerName, "noname");
    m_game.m_score = 300;
    Fell(Left());
    Fell(Right());
    m_game.UpdateHorses();
    EXPECT_EQ(StoredRows(), (std::vector<std::string>{"noname:700", "noname:300"}));
}

TEST_F(HorsesTest, NamedPlayerIsStoredUnderTheName)
{
    m_game.m_playerName = "Anna";
    m_game.StartPlaying();
    m_game.m_score = 1200;
    Fell(Left());
    Fell(Right());
    m_game.UpdateHorses();
    EXPECT_EQ(m_game.m_playerName, "Anna");
    EXPECT_EQ(StoredRows(), std::vector<std::string>{"Anna:1200"});
}

TEST_F(HorsesTest, HorsesAndLivesShowTheFrameOfTheirHits)
{
    // One colour for each frame, with the frame number equal to the hits: one hit must show
    // 0x405060 and three hits 0xA0B0C0.
    const Uint32 colours[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    for (int frame = 0; frame < 4; ++frame)
    {
        PaintFrame(m_game.m_livesSprite, frame, colours[frame]);
        PaintFrame(m_game.m_horseLeftSprite, frame, colours[frame]);
        PaintFrame(m_game.m_horseRightSprite, frame, colours[frame]);
    }
    Left().m_hits = 1;
    Right().m_hits = 3;
    Right().m_alive = false;

    ClearScreen();
    m_game.DrawLives();
    // Lives: 128 by 40 at (221, 555) and (457, 555).
    EXPECT_EQ(ScreenPixel(221, 555), colours[1]);
    // The last pixel inside: 221 + 128 - 1 = 348 across and 555 + 40 - 1 = 594 down, so x 349 must
    // be black.
    EXPECT_EQ(ScreenPixel(348, 594), colours[1]);
    EXPECT_EQ(ScreenPixel(349, 575), 0u);
    EXPECT_EQ(ScreenPixel(220, 575), 0u);
    EXPECT_EQ(ScreenPixel(221, 554), 0u);
    EXPECT_EQ(ScreenPixel(457, 555), colours[3]);
    EXPECT_EQ(ScreenPixel(584, 594), colours[3]);
    EXPECT_EQ(ScreenPixel(585, 575), 0u);
    EXPECT_EQ(ScreenPixel(456, 575), 0u);

    // The lives just drawn also cover (279, 594), one of the pixels checked for the left horse,
    // and would hide a missing one.
    ClearScreen();
    m_game.UpdateHorses();
    // Horses: 270 by 211 at (10, 384) and (520, 384).
    EXPECT_EQ(ScreenPixel(10, 384), colours[1]);
    EXPECT_EQ(ScreenPixel(279, 594), colours[1]);
    EXPECT_EQ(ScreenPixel(9, 500), 0u);
    EXPECT_EQ(ScreenPixel(10, 383), 0u);
    EXPECT_EQ(ScreenPixel(520, 384), colours[3]);
    EXPECT_EQ(ScreenPixel(789, 594), colours[3]);
    EXPECT_EQ(ScreenPixel(519, 500), 0u);
    // 520 + 270 = 790 is the first column to the right of the horse.
    EXPECT_EQ(ScreenPixel(790, 500), 0u);
}
} // namespace
