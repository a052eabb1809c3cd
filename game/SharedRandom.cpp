// Reseeding the shared random generator.
#include "game/SharedRandom.h"

#include <cstdlib>
#include <ctime>

namespace SharedRandom
{
std::uint32_t Now()
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}

void Reseed(std::uint32_t factor)
{
    const auto drawn = static_cast<std::uint32_t>(std::rand() % kSeedModulus);
    std::srand(static_cast<unsigned>(Now() + drawn * factor));
}
} // namespace SharedRandom
