// CScoreEffect: a points picture or hit marker that sinks away where an apple left play.
#include "game/CScoreEffect.h"

#include "media/CSprite.h"
#include "media/CTimer.h"

CScoreEffect::CScoreEffect(CSprite* sprite, float x, float y, int frame)
    : m_sprite(sprite), m_x(x), m_y(y),
      m_frame(frame), m_box{static_cast<int>(x), static_cast<int>(y), sprite->m_dest.w,
                            sprite->m_dest.h}
{
}

void CScoreEffect::Draw()
{
    m_sprite->m_dest.x = static_cast<int>(m_x);
    m_sprite->m_dest.y = static_cast<int>(m_y);
    m_sprite->DrawFrame(static_cast<float>(m_frame));
}

void CScoreEffect::Sink()
{
    const float elapsed = CTimer::Get()->m_elapsed;
    m_y += elapsed * kSinkSpeed;
    m_box.y = static_cast<int>(m_y);
    m_age += elapsed;
    if (m_y > kBottom)
    {
        // Past the bottom: the next walk removes it without drawing it again.
        m_age = 2.0f;
    }
}
