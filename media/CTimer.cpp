// CTimer: the seconds between frames, from SDL's millisecond tick count.
#include "media/CTimer.h"

namespace
{
float ToSeconds(Uint32 ticks)
{
    return static_cast<float>(static_cast<double>(ticks) / 1000.0);
}

// A difference this large means the clock went backwards, not 24 days forwards.
constexpr Uint32 kBackwards = 0x80000000u;
} // namespace

CTimer::CTimer()
{
    m_lastTicks = m_tickSource();
    m_last = ToSeconds(m_lastTicks);
}

void CTimer::Update()
{
    const Uint32 ticks = m_tickSource();
    // Unsigned arithmetic keeps the difference right across the counter's wrap; a clock
    // that went backwards hands no time on, so nothing moves up or runs back.
    Uint32 delta = ticks - m_lastTicks;
    if (delta >= kBackwards)
    {
        delta = 0;
    }
    m_now = ToSeconds(ticks);
    m_elapsed = ToSeconds(delta);
    m_last = m_now;
    m_lastTicks = ticks;
}
