// Reseeding the shared random generator from the calendar clock.
#include "game/SharedRandom.h"

#include <cstdlib>
#include <ctime>

namespace SharedRandom
{
namespace
{
Clock g_clock = RealClock;
} // namespace

std::uint32_t RealClock()
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}

void SetClock(Clock clock)
{
    g_clock = clock != nullptr ? clock : RealClock;
}

std::uint32_t Now()
{
    return g_clock();
}

void Reseed(std::uint32_t factor)
{
    const auto drawn = static_cast<std::uint32_t>(std::rand() % kSeedModulus);
    std::srand(static_cast<unsigned>(Now() + drawn * factor));
}
} // namespace SharedRandom
