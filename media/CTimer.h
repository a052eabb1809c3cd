// CTimer: the frame timer. Every motion and timed rule of the game is scaled by m_elapsed,
// the seconds between the two most recent updates; the main loop updates it once a frame.
#pragma once

#include "app/TSingleton.h"

#include <SDL.h>

class CTimer : public TSingleton<CTimer>
{
public:
    CTimer();

    // Takes the current time; m_elapsed becomes the seconds since the previous update.
    void Update();

    float m_elapsed = 0.0f;
    float m_now = 0.0f;
    float m_last = 0.0f;

    // Where the millisecond tick count comes from (SDL's clock; tests may put their own).
    Uint32 (*m_tickSource)() = SDL_GetTicks;
    // The tick count of the most recent update, kept whole so that the difference stays
    // exact however long the game runs, and survives the counter's wrap after 49.7 days.
    Uint32 m_lastTicks = 0;
};
