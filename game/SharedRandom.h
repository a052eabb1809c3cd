// The one random generator of the game is the standard library's rand. Apples, scoring and
// the witch reseed it from the calendar time; every reseed changes what the others draw.
// The calendar time comes from one clock, the real one unless a test sets its own, so that a
// test's seed and clock repeat a run exactly.
#pragma once

#include <cstdint>

namespace SharedRandom
{
// The modulus by which a drawn value is folded into a new seed.
constexpr int kSeedModulus = 65365;

// A calendar clock: seconds, their low 32 bits.
using Clock = std::uint32_t (*)();

// The real calendar time.
std::uint32_t RealClock();
// Makes Now() read the given clock (RealClock to go back to the real time).
void SetClock(Clock clock);

// The calendar time in seconds from the clock set, its low 32 bits.
std::uint32_t Now();
// Reseeds with the time plus (rand() mod 65365) times the factor; the sum wraps at 32 bits.
void Reseed(std::uint32_t factor = 1);
} // namespace SharedRandom
