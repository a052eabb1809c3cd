// CPace: the interval between apples in Üben, one step for each apple that leaves play.
#include "learn/CPace.h"

#include <algorithm>

void CPace::Start()
{
    m_interval = kStart;
    m_answerTime = 0.0f;
}

void CPace::Struck(float answerSeconds, int unknown)
{
    m_answerTime = m_answerTime <= 0.0f
                       ? answerSeconds
                       : m_answerTime + kAnswerWeight * (answerSeconds - m_answerTime);
    const float keep = unknown > kFewUnknown ? 1.0f : kRunAhead;
    const float shortest = std::clamp(keep * m_answerTime, kShortest, kLongest);
    m_interval = std::clamp(m_interval * kFaster, shortest, kLongest);
}

void CPace::Missed()
{
    m_interval = std::clamp(m_interval * kSlower, kShortest, kLongest);
}
