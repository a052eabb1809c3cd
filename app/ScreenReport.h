// ScreenReport: what the game shows, as the main loop hands it to the platform whenever it
// changes: the screen ("start", "help", "playing", "gameover"), the player's name, the
// number range and the problem mode. A page around the game shows its controls from it.
#pragma once

#include <string>

struct ScreenReport
{
    std::string screen;
    std::string name;
    int numberRange = 0;
    std::string mode;

    bool operator==(const ScreenReport& other) const
    {
        return screen == other.screen && name == other.name && numberRange == other.numberRange &&
               mode == other.mode;
    }
    bool operator!=(const ScreenReport& other) const { return !(*this == other); }
};
