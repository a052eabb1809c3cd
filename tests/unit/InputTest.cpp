// Input and screen states: every key of the key table, the name typed on the start page,
// the start button, and the moves between start page, play screen and game-over screen.
#include "GameFixture.h"

#include "app/CFramework.h"
#include "media/CTimer.h"

namespace
{
// Drives the game with SDL key, text and mouse events and checks the game record afterwards, along
// with SDL's own cursor and text input state. Most tests send single events through the fixture's
// helpers; those about the main loop fill the queue themselves and call RunFrame. Where a change
// needs the play screen to run, such as the end of a game or falling apples, DrawScreenState is
// called directly after the horses, apples or frame time have been set.
class InputTest : public GameFixture
{
protected:
    // SDL_QUERY asks for the cursor's state without changing it.
    bool CursorShown() const { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

    // Changes no game state by itself: the game ends when the play screen is next drawn and finds
    // both horses down.
    void FellBothHorses()
    {
        for (CHorse& horse : m_game.m_horses)
        {
            horse.m_hits = 3;
            horse.m_alive = false;
        }
    }

    void MoveMouseAndHandle(int x, int y, Uint32 type)
    {
        // Warping moves SDL's own pointer state, which the game reads with SDL_GetMouseState.
        SDL_WarpMouseInWindow(CFramework::Get()->m_window, x, y);
        // The event's own coordinates stay zero, so what a click hits depends on the warped
        // pointer alone.
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        Handle(event);
    }
};

TEST_F(InputTest, DigitKeysOfTheTopRowAndTheKeypadTypeTheAnswer)
{
    // The order is 1 to 9 and then 0, first for the top row and then for the keypad, so the twenty
    // presses spell the same ten digits twice.
    const SDL_Scancode keys[] = {
        SDL_SCANCODE_1,    SDL_SCANCODE_2,    SDL_SCANCODE_3,    SDL_SCANCODE_4,
        SDL_SCANCODE_5,    SDL_SCANCODE_6,    SDL_SCANCODE_7,    SDL_SCANCODE_8,
        SDL_SCANCODE_9,    SDL_SCANCODE_0,    SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2,
        SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6,
        SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_0};
    for (const SDL_Scancode key : keys)
    {
        Press(key);
    }
    // The answer is kept as text, so twenty digits fit where an integer would overflow.
    EXPECT_EQ(m_game.m_answer, "12345678901234567890");
    // Keys outside the table change nothing; the keypad's Enter is not Return.
    Press(SDL_SCANCODE_A);
    Press(SDL_SCANCODE_KP_ENTER);
    Press(SDL_SCANCODE_MINUS);
    EXPECT_EQ(m_game.m_answer, "12345678901234567890");
    EXPECT_EQ(m_game.m_state, GS_START);
}

TEST_F(InputTest, FunctionKeysSetTheRangeAndKindInEveryState)
{
    for (const GameState state : {GS_START, GS_PLAYING, GS_GAMEOVER})
    {
        // Set directly and not by playing, so that nothing but the state differs between the
        // passes.
        m_game.m_state = state;
        Press(SDL_SCANCODE_F10);
        EXPECT_EQ(m_game.m_numberRange, 20);
        Press(SDL_SCANCODE_F11);
        EXPECT_EQ(m_game.m_numberRange, 99);
        // F9 comes last of the three because 10 is also the range at the start: pressed first, it
        // could do nothing and still pass.
        Press(SDL_SCANCODE_F9);
        EXPECT_EQ(m_game.m_numberRange, 10);
        // The mode carries over from pass to pass, so the check compares with the value before the
        // press and not with a fixed one.
        const bool addition = m_game.m_additionMode;
        Press(SDL_SCANCODE_F12);
        EXPECT_EQ(m_game.m_additionMode, !addition);
        Press(SDL_SCANCODE_F1);
        EXPECT_TRUE(m_game.m_helpVisible);
        Press(SDL_SCANCODE_F1);
        EXPECT_FALSE(m_game.m_helpVisible);
        EXPECT_EQ(m_game.m_state, state);
    }
}

TEST_F(InputTest, F7SwitchesToTimesAndDividedByInEveryStateAndF12BackToPlus)
{
    for (const GameState state : {GS_START, GS_PLAYING, GS_GAMEOVER})
    {
        m_game.m_state = state;
        m_game.m_additionMode = false; // minus before
        Press(SDL_SCANCODE_F7);
        EXPECT_STREQ(m_game.ModeName(), "mal");
        Press(SDL_SCANCODE_F7);
        EXPECT_STREQ(m_game.ModeName(), "geteilt");
        // The pass began with minus, so this shows that F12 goes from divided-by to plus and does
        // not return to the earlier kind.
        Press(SDL_SCANCODE_F12);
        EXPECT_STREQ(m_game.ModeName(), "plus");
        EXPECT_TRUE(m_game.m_additionMode);
        EXPECT_EQ(m_game.m_state, state);
    }
}

TEST_F(InputTest, EscapeAndClosingTheWindowEndTheLoop)
{
    Press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(m_game.m_running);
    // Escape has already stopped the loop, so the flag is raised again to show that the quit event
    // clears it too.
    m_game.m_running = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Handle(quit);
    EXPECT_FALSE(m_game.m_running);
}

TEST_F(InputTest, F5LeavesTheStartPageWithoutResetting)
{
    m_game.m_answer = "12";
    m_game.m_score = 700;
    Press(SDL_SCANCODE_F5);
    EXPECT_EQ(m_game.m_state, GS_PLAYING);
    EXPECT_EQ(m_game.m_answer, "");
    EXPECT_EQ(m_game.m_score, 700);
    EXPECT_FALSE(CursorShown());
    EXPECT_FALSE(SDL_IsTextInputActive());
    // The first game after start gets its first apple at once.
    EXPECT_FLOAT_EQ(m_game.m_spawnTimer, 10.5f);
}

TEST_F(InputTest, ReturnOnTheGameOverScreenStartsANewGameUnderTheSameName)
{
    m_game.StartPlaying();
    m_game.m_playerName = "Anna";
    m_game.m_score = 1200;
    // The values up to the apple are ones a played game could leave behind, different from those
    // of a new game, so that the checks below tell what the reset puts back and what it keeps.
    m_game.m_spawnInterval = 1.5f;
    m_game.m_answer = "4";
    PlaceApple(100, 100, 5);
    FellBothHorses();
    m_game.m_state = GS_GAMEOVER;

    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(m_game.m_state, GS_PLAYING);
    EXPECT_EQ(m_game.m_playerName, "Anna");
    EXPECT_EQ(m_game.m_score, 0);
    EXPECT_TRUE(m_game.m_apples.empty());
    EXPECT_TRUE(m_game.m_effects.empty());
    EXPECT_FLOAT_EQ(m_game.m_spawnInterval, CGame::kStartSpawnInterval);
    // The first start from the start page sets this timer to 10.5 for an immediate apple; a game
    // started from the game-over screen begins at zero.
    EXPECT_FLOAT_EQ(m_game.m_spawnTimer, 0.0f);
    EXPECT_FLOAT_EQ(m_game.m_difficultyTimer, 0.0f);
    // Return does not empty the typed answer, whereas F5 does.
    EXPECT_EQ(m_game.m_answer, "4");
    EXPECT_TRUE(m_game.m_scoreDirty);
    EXPECT_FALSE(CursorShown());
    for (const CHorse& horse : m_game.m_horses)
    {
        EXPECT_EQ(horse.m_hits, 0);
        EXPECT_TRUE(horse.m_alive);
    }
}

TEST_F(InputTest, ReturnOutsideTheGameOverScreenAndF2OnTheStartPageDoNothing)
{
    // F2 empties the name in the other states, so a name that is still there shows that the key
    // was ignored.
    m_game.m_playerName = "Ben";
    Press(SDL_SCANCODE_RETURN);
    Press(SDL_SCANCODE_F2);
    EXPECT_EQ(m_game.m_state, GS_START);
    EXPECT_EQ(m_game.m_playerName, "Ben");

    m_game.StartPlaying();
    m_game.m_score = 300;
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(m_game.m_state, GS_PLAYING);
    EXPECT_EQ(m_game.m_score, 300);
}

TEST_F(InputTest, F2ReturnsToTheStartPageAndStoresNothing)
{
    for (const GameState from : {GS_PLAYING, GS_GAMEOVER})
    {
        // Starting play hides the cursor and turns text input off, so the last checks of each pass
        // show that F2 brings both back.
        m_game.StartPlaying();
        m_game.m_state = from;
        m_game.m_playerName = "Cleo";
        m_game.m_score = 900;
        PlaceApple(10, 10, 3);
        Press(SDL_SCANCODE_F2);
        EXPECT_EQ(m_game.m_state, GS_START);
        EXPECT_EQ(m_game.m_playerName, "");
        EXPECT_TRUE(m_game.m_nameDirty);
        EXPECT_EQ(m_game.m_score, 0);
        EXPECT_TRUE(m_game.m_apples.empty());
        EXPECT_TRUE(CursorShown());
        EXPECT_TRUE(SDL_IsTextInputActive());
    }
    // Both games had 900 points when they were left, yet neither made a row: F2 does not go
    // through the end of a game, where the score is stored.
    EXPECT_TRUE(StoredRows().empty());
}

TEST_F(InputTest, F5DuringPlayOnlyEmptiesTheAnswer)
{
    m_game.StartPlaying();
    PlaceApple(10, 10, 3);
    m_game.m_score = 400;
    m_game.m_answer = "77";
    Press(SDL_SCANCODE_F5);
    EXPECT_EQ(m_game.m_state, GS_PLAYING);
    EXPECT_EQ(m_game.m_answer, "");
    EXPECT_EQ(m_game.m_score, 400);
    // A reset would have dropped the apple and the score, so both staying shows that F5 did not
    // restart the game.
    EXPECT_EQ(m_game.m_apples.size(), 1u);
}

TEST_F(InputTest, F5OnTheGameOverScreenPlaysOneFrameAndKeepsTheScoreStoredOnce)
{
    m_game.StartPlaying();
    m_game.m_playerName = "Dora";
    m_game.m_score = 500;
    FellBothHorses();
    // Drawing the play screen updates the horses, which finds both down, ends the game and stores
    // the row.
    m_game.DrawScreenState();
    EXPECT_EQ(m_game.m_state, GS_GAMEOVER);

    Press(SDL_SCANCODE_F5);
    EXPECT_EQ(m_game.m_state, GS_PLAYING);
    // F5 left the horses fallen, so this single frame ends the game again. Its score is already
    // stored, and no second row may appear.
    m_game.DrawScreenState();
    EXPECT_EQ(m_game.m_state, GS_GAMEOVER);
    EXPECT_EQ(StoredRows(), std::vector<std::string>{"Dora:500"});
}

TEST_F(InputTest, TypedTextFillsTheNameOnTheStartPageUpTo14Bytes)
{
    Type("Abcdefghijklm"); // 13 bytes
    EXPECT_TRUE(m_game.m_nameDirty);
    Type("n"); // the 14th is taken
    EXPECT_EQ(m_game.m_playerName, "Abcdefghijklmn");
    Type("o"); // the 15th is not
    EXPECT_EQ(m_game.m_playerName, "Abcdefghijklmn");
    Press(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(m_game.m_playerName, "Abcdefghijklm");
    Type("\xC3\xBC"); // ü at 13 bytes is taken whole: 15 bytes
    // The length is checked before the text is added and not after: 13 is below the limit of 14,
    // so both bytes go in and the name ends up longer than the limit.
    EXPECT_EQ(m_game.m_playerName.size(), 15u);
    Press(SDL_SCANCODE_BACKSPACE); // and removed whole
    EXPECT_EQ(m_game.m_playerName, "Abcdefghijklm");
}

TEST_F(InputTest, BackspaceEditsTheNameInEveryStateAndTypedTextOnlyOnTheStartPage)
{
    // Five bytes but four characters. The presses take g, then r, then both bytes of the umlaut at
    // once, then J; cutting a single byte would leave invalid UTF-8.
    m_game.m_playerName = "J\xC3\xB6rg";
    m_game.StartPlaying();
    Press(SDL_SCANCODE_BACKSPACE);
    Press(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(m_game.m_playerName, "J\xC3\xB6");
    Press(SDL_SCANCODE_BACKSPACE); // the umlaut goes whole
    EXPECT_EQ(m_game.m_playerName, "J");
    Press(SDL_SCANCODE_BACKSPACE);
    Press(SDL_SCANCODE_BACKSPACE); // nothing left to remove
    EXPECT_EQ(m_game.m_playerName, "");

    // Text input is off during play; even if text arrives, the name is left alone.
    SDL_StartTextInput();
    // With text input switched on again, it is the game's own check of the state that has to
    // refuse the letter.
    Type("x");
    // Text input is a setting of SDL and not of the game record, so it is put back to off, as play
    // leaves it.
    SDL_StopTextInput();
    EXPECT_EQ(m_game.m_playerName, "");
}

TEST_F(InputTest, DigitsAndSpaceOnTheStartPageAlsoTypeTheName)
{
    // A digit key sends a key event and a text event: both are handled.
    Press(SDL_SCANCODE_7);
    Type("7");
    EXPECT_EQ(m_game.m_answer, "7");
    EXPECT_EQ(m_game.m_playerName, "7");
    Press(SDL_SCANCODE_F5);
    // Starting empties the answer, so digits typed as part of a name do not end up in the first
    // answer of the game.
    EXPECT_EQ(m_game.m_answer, "");
}

TEST_F(InputTest, ClickInsideTheStartButtonStartsAndOnItsBorderDoesNot)
{
    // Set by hand, so that the test does not depend on the desktop size. The button begins at
    // (560, 522), and its lower border is at 522 + 48 = 570. A click at x 560 or at y 570 is on
    // the border and misses, while (561, 523) is the first point inside.
    CFramework::Get()->m_startButton = {560, 522, 160, 48};
    MoveMouseAndHandle(560, 540, SDL_MOUSEBUTTONUP);
    EXPECT_EQ(m_game.m_state, GS_START);
    MoveMouseAndHandle(600, 570, SDL_MOUSEBUTTONUP);
    EXPECT_EQ(m_game.m_state, GS_START);
    // The pointer is well inside the button here, so it is the event type alone that keeps the
    // game from starting.
    MoveMouseAndHandle(600, 540, SDL_MOUSEMOTION);
    EXPECT_EQ(m_game.m_state, GS_START);
    MoveMouseAndHandle(561, 523, SDL_MOUSEBUTTONUP);
    EXPECT_EQ(m_game.m_state, GS_PLAYING);
    EXPECT_FALSE(CursorShown());
}

TEST_F(InputTest, WithoutADesktopSizeNoClickStartsButF5Does)
{
    // An empty rectangle has no inside: (0, 0) lies on its border and (1, 1) beyond it, so F5
    // remains as the way to start.
    CFramework::Get()->m_startButton = {0, 0, 0, 0};
    MoveMouseAndHandle(0, 0, SDL_MOUSEBUTTONUP);
    MoveMouseAndHandle(1, 1, SDL_MOUSEBUTTONUP);
    EXPECT_EQ(m_game.m_state, GS_START);
    Press(SDL_SCANCODE_F5);
    EXPECT_EQ(m_game.m_state, GS_PLAYING);
}

TEST_F(InputTest, OneEventIsHandledPerFrame)
{
    // Events left in the queue, such as those of the window, would be handled in place of the
    // first key.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (const SDL_Scancode key : {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3})
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = key;
        SDL_PushEvent(&event);
    }
    // All three keys are waiting by now, so a frame that emptied the whole queue would give 123 at
    // once.
    m_game.RunFrame();
    EXPECT_EQ(m_game.m_answer, "1");
    m_game.RunFrame();
    m_game.RunFrame();
    EXPECT_EQ(m_game.m_answer, "123");
}

// What a frame reports to the platform follows each key through the real main loop: the
// screen (the help page over any state), the name, the number range and the mode.
TEST_F(InputTest, EachFrameReportsTheScreenNameRangeAndModeItShows)
{
    // One event and the report expected after the frame that handles it. When there is text the
    // key is ignored, and the unknown key stands for a frame in which nothing changes.
    struct Step
    {
        SDL_Scancode key;
        const char* typed;
        ScreenReport expected;
    };
    // The steps build on each other: name, range and mode stay until a key changes them. F2 at the
    // end empties the name but keeps the range of 99 and minus.
    const Step steps[] = {
        {SDL_SCANCODE_UNKNOWN, nullptr, {"start", "", 10, "plus"}},
        {SDL_SCANCODE_UNKNOWN, "Mia", {"start", "Mia", 10, "plus"}},
        {SDL_SCANCODE_F10, nullptr, {"start", "Mia", 20, "plus"}},
        {SDL_SCANCODE_F12, nullptr, {"start", "Mia", 20, "minus"}},
        {SDL_SCANCODE_F1, nullptr, {"help", "Mia", 20, "minus"}},
        {SDL_SCANCODE_F1, nullptr, {"start", "Mia", 20, "minus"}},
        {SDL_SCANCODE_F5, nullptr, {"playing", "Mia", 20, "minus"}},
        {SDL_SCANCODE_F11, nullptr, {"playing", "Mia", 99, "minus"}},
        {SDL_SCANCODE_F2, nullptr, {"start", "", 99, "minus"}},
    };
    for (const Step& step : steps)
    {
        // Alone in the queue, so that this frame handles it.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Event event{};
        if (step.typed != nullptr)
        {
            event.type = SDL_TEXTINPUT;
            // The event holds its text in an array of fixed size; SDL_strlcpy cuts what does not
            // fit and still ends it with a zero byte.
            SDL_strlcpy(event.text.text, step.typed, sizeof(event.text.text));
        }
        else
        {
            event.type = SDL_KEYDOWN;
            event.key.keysym.scancode = step.key;
        }
        SDL_PushEvent(&event);
        m_game.RunFrame();
        const ScreenReport& shown = m_game.m_reportedScreen;
        EXPECT_EQ(shown.m_screen, step.expected.m_screen);
        EXPECT_EQ(shown.m_name, step.expected.m_name);
        EXPECT_EQ(shown.m_numberRange, step.expected.m_numberRange);
        EXPECT_EQ(shown.m_mode, step.expected.m_mode);
    }
    // Fallen horses and not a key lead to this screen, so the state is set by hand instead of
    // being a step in the table.
    m_game.m_state = GS_GAMEOVER;
    m_game.RunFrame();
    EXPECT_EQ(m_game.m_reportedScreen.m_screen, "gameover");
}

TEST_F(InputTest, HelpOverlayFreezesApplesSpawningAndTheSpeedUp)
{
    m_game.StartPlaying();
    // The first start leaves the timer at 10.5, where an apple is due at once; it would spoil the
    // count of one below.
    m_game.m_spawnTimer = 0.0f;
    CApple& apple = PlaceApple(100, 100, 9);
    m_game.m_helpVisible = true;
    // A long frame makes a missing freeze plain: the apple falls 10 pixels in half a second
    // further down, so five seconds would move it by 100.
    SetElapsed(5.0f);
    m_game.DrawScreenState();
    EXPECT_FLOAT_EQ(apple.m_y, 100.0f);
    EXPECT_FLOAT_EQ(m_game.m_spawnTimer, 0.0f);
    EXPECT_FLOAT_EQ(m_game.m_difficultyTimer, 0.0f);
    EXPECT_EQ(m_game.m_apples.size(), 1u);

    m_game.m_helpVisible = false;
    SetElapsed(0.5f);
    m_game.DrawScreenState();
    EXPECT_FLOAT_EQ(apple.m_y, 110.0f);
    EXPECT_FLOAT_EQ(m_game.m_difficultyTimer, 0.5f);
}

TEST_F(InputTest, ResetTakesTheTimeBeforeItOutOfTheNextFrame)
{
    // Static, so that the lambda can read it without a capture and still convert to the plain
    // function pointer the timer holds.
    static Uint32 ticks = 1000;
    CTimer* timer = CTimer::Get();
    auto* saved = timer->m_tickSource;
    timer->m_tickSource = [] { return ticks; };
    // Fixes the starting point at 1000, from which the next elapsed time would be measured.
    timer->Update();
    ticks += 60000; // a minute on the game-over screen
    // Reset has to move the starting point to 61000. The update at 61016 then gives 16 ms, where
    // it would otherwise give 60016 ms and make the apples jump in the first frame.
    m_game.Reset(true);
    ticks += 16;
    timer->Update();
    // The timer is shared by the whole program, so the real tick source goes back before the test
    // ends.
    timer->m_tickSource = saved;
    EXPECT_NEAR(timer->m_elapsed, 0.016f, 1e-6f);
}
} // namespace
