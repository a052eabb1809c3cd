// CScoreEffect: the small picture that shows where an apple left play, the points it
// earned (frames 0 to 4 for 100 to 500) or the hit marker on a horse (frame 5). It sinks
// for one second and is gone.
#pragma once

#include <SDL.h>

class CSprite;

class CScoreEffect
{
public:
    static constexpr int kHitMarker = 5;
    static constexpr float kLifetime = 1.0f;   // seconds
    static constexpr float kSinkSpeed = 20.0f; // pixels per second
    static constexpr float kBottom = 590.0f;

    CScoreEffect(CSprite* sprite, float x, float y, int frame);

    // True once the effect has lived its time (or sunk off the screen).
    bool Expired() const { return m_age >= kLifetime; }
    // Draws the effect's frame where it stands.
    void Draw();
    // Sinks and ages it by one frame time; past the bottom it is marked expired.
    void Sink();

    CSprite* m_sprite = nullptr;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int m_frame = 0;
    float m_age = 0.0f;
    SDL_Rect m_box{0, 0, 0, 0};
};
