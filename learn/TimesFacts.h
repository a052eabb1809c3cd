// The facts of the kleines Einmaleins a number range gives: every a · b with both factors
// from 1 to 10 whose product lies within the range's limit (10, 20, or 100 for the widest
// range), numbered in the order a, then b. A division shows the same fact as "a·b : b".
#pragma once

#include <utility>

namespace TimesFacts
{
// The largest factor.
constexpr int kLargestFactor = 10;

// The largest product for a number range: 10 for 10, 20 for 20, 100 for 99 (the whole
// table, as the range keys say "up to 99" for addition); any other range gives 10.
int ProductLimit(int range);
// How many facts the range gives: 27 for 10, 46 for 20, 100 for 99.
int Count(int range);
// The fact with the given number (0 to Count - 1) as its two factors; numbers outside
// that are folded into it.
std::pair<int, int> Fact(int range, int number);
} // namespace TimesFacts
