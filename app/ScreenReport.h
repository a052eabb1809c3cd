// ScreenReport: what the game shows, as the main loop hands it to the platform whenever it
// changes: the screen ("start", "help", "playing", "gameover", "lernstand", "uebersicht",
// "uebersicht-name" for a Lernstand page the overview opened), the player's name, the
// number range, the problem mode and whether Üben is on. A page around the game shows its
// controls from it.
#pragma once

#include <string>

struct ScreenReport
{
    std::string m_screen;
    std::string m_name;
    int m_numberRange = 0;
    std::string m_mode;
    bool m_practice = false;

    bool operator==(const ScreenReport& other) const
    {
        return m_screen == other.m_screen && m_name == other.m_name &&
               m_numberRange == other.m_numberRange && m_mode == other.m_mode &&
               m_practice == other.m_practice;
    }
    bool operator!=(const ScreenReport& other) const { return !(*this == other); }
};
