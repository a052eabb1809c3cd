// CWitch: the witch sitting in the tree. She blinks now and then, and when an answer
// matches she strikes: her striking frame, a seven-pixel band of yellow and red lightning
// from her wand to every struck apple, and a translucent flash at the wand's tip.
#pragma once

#include <SDL.h>

#include <list>

class CSprite;

class CWitch
{
public:
    static constexpr float kRest = 0.0f;
    static constexpr float kBlink = 1.0f;
    static constexpr float kStrike = 2.0f;
    // Her resting time before a blink, and what a delay outside 1 to 6 seconds goes back to.
    static constexpr float kDefaultBlinkDelay = 3.5f;

    // Loads her two sheets (a missing one ends the program); frame and timer to 0.
    void Init();
    // Strikes the given apple rectangles (x and y are used) from now on.
    void Strike(const std::list<SDL_Rect>& targets);
    // Advances her timer and her frame: blinking, resting, the end of a strike.
    void Animate();
    // Draws her, and while she strikes the lightning and the flash.
    void Draw();
    // Draws the lightning band to every target.
    void DrawLightning();
    // Frees her sprites and targets.
    void Free();

    // Plots a line of 32-bit pixels straight into the surface (see CWitch.cpp).
    static void DrawLine(float x0, float y0, float x1, float y1, Uint8 green, SDL_Surface* target);

    CSprite* m_witchSprite = nullptr;
    CSprite* m_flashSprite = nullptr;
    float m_frame = kRest;
    std::list<SDL_Rect> m_targets;
    float m_timer = 0.0f;

    // The resting time before the next blink, walking up and down between 1 and 6 seconds;
    // they belong to the class and live for the whole run.
    static float s_blinkDelay;
    static bool s_walkUp;
};
