// CHorse: one of the two horses in the bottom corners. Apples that land on it hurt it;
// the third hit fells it. Its hit count is also the frame drawn for it and its lives.
#pragma once

#include <SDL.h>

class CSprite;

class CHorse
{
public:
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kMaxHits = 3;

    // Places the horse in its corner of the screen: side 1 left, any other side right.
    void Init(int side, CSprite* sprite);

    // The stretch of the x axis over which the horse catches apples (70 pixels on the side
    // facing the middle are left out), and the line the apple must straddle.
    int CatchStart() const;
    int CatchEnd() const;
    int CatchLine() const;

    // An apple landed on the horse: one hit more, up to kMaxHits, and it falls at the last.
    void TakeHit();
    // Fells the horse when it has had all its hits (a test or a frame may set them first).
    void FallAtLastHit();

    CSprite* m_sprite = nullptr;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int m_hits = 0;
    bool m_alive = true;
    SDL_Rect m_box{0, 0, 0, 0};
    int m_side = kLeft;
};
