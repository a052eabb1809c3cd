// The screens of the game. Any other value is drawn as the game-over screen.
#pragma once

enum GameState
{
    GS_START = 0,     // start page: name entry and highscore panel
    GS_PLAYING = 1,   // the play screen
    GS_GAMEOVER = 2,  // the game-over screen
    GS_LERNSTAND = 3, // the Lernstand page, shown from the start page with F3
    GS_OVERVIEW = 4   // the overview of every name's Lernstand, F4 from the start page
};
