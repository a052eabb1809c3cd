// CHorse: placing a horse in its corner and where it catches apples.
#include "game/CHorse.h"

#include "app/CFramework.h"
#include "media/CSprite.h"

namespace
{
constexpr int kMargin = 10;     // from the side of the screen
constexpr int kFootMargin = 5;  // from the bottom of the screen
constexpr int kInnerGap = 70;   // left out of the catch span on the side facing the middle
constexpr int kCatchDepth = 65; // the catch line lies this far below the horse's top

int ScreenWidth()
{
    const SDL_Surface* screen = CFramework::Get()->m_screen;
    return screen != nullptr ? screen->w : CFramework::kScreenWidth;
}

int ScreenHeight()
{
    const SDL_Surface* screen = CFramework::Get()->m_screen;
    return screen != nullptr ? screen->h : CFramework::kScreenHeight;
}
} // namespace

void CHorse::Init(int side, CSprite* sprite)
{
    m_side = side;
    m_alive = true;
    m_sprite = sprite;
    m_hits = 0;
    const int frameWidth = sprite->m_frameWidth;
    const int frameHeight = sprite->m_frameHeight;
    m_x = static_cast<float>(side == kLeft ? kMargin : ScreenWidth() - frameWidth - kMargin);
    m_y = static_cast<float>(ScreenHeight() - frameHeight - kFootMargin);
    m_box = {static_cast<int>(m_x), static_cast<int>(m_y), frameWidth, frameHeight};
}

int CHorse::CatchStart() const
{
    return m_side == kLeft ? m_box.x : m_box.x + kInnerGap;
}

int CHorse::CatchEnd() const
{
    return m_side == kLeft ? m_box.x + m_box.w - kInnerGap : ScreenWidth() - kMargin;
}

int CHorse::CatchLine() const
{
    return m_box.y + kCatchDepth;
}

void CHorse::TakeHit()
{
    if (m_hits < kMaxHits)
    {
        ++m_hits;
    }
    FallAtLastHit();
}

void CHorse::FallAtLastHit()
{
    if (m_hits >= kMaxHits)
    {
        m_alive = false;
    }
}
