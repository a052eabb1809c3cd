// The one random generator of the game is the standard library's rand. Apples, scoring and
// the witch reseed it from the calendar time; every reseed changes what the others draw.
#pragma once

#include <cstdint>

namespace SharedRandom
{
// The modulus by which a drawn value is folded into a new seed.
constexpr int kSeedModulus = 65365;

// The calendar time in seconds, its low 32 bits.
std::uint32_t Now();
// Reseeds with the time plus (rand() mod 65365) times the factor; the sum wraps at 32 bits.
void Reseed(std::uint32_t factor = 1);
} // namespace SharedRandom
