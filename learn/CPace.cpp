// CPace: the interval between apples in Üben, one step for each apple that leaves play.
#include "learn/CPace.h"

#include <algorithm>

void CPace::Left(bool struck)
{
    m_interval = std::clamp(m_interval * (struck ? kFaster : kSlower), kShortest, kLongest);
}
