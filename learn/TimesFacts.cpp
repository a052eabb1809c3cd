// TimesFacts: counting and numbering the multiplication facts of a number range.
#include "learn/TimesFacts.h"

namespace TimesFacts
{
int ProductLimit(int range)
{
    switch (range)
    {
    case 20:
        return 20;
    case 99:
        return kLargestFactor * kLargestFactor;
    default:
        return 10;
    }
}

int Count(int range)
{
    const int limit = ProductLimit(range);
    int count = 0;
    for (int a = 1; a <= kLargestFactor; ++a)
    {
        const int most = limit / a;
        count += most < kLargestFactor ? most : kLargestFactor;
    }
    return count;
}

std::pair<int, int> Fact(int range, int number)
{
    const int count = Count(range);
    int left = ((number % count) + count) % count;
    const int limit = ProductLimit(range);
    for (int a = 1; a <= kLargestFactor; ++a)
    {
        const int most = limit / a < kLargestFactor ? limit / a : kLargestFactor;
        if (left < most)
        {
            return {a, left + 1};
        }
        left -= most;
    }
    return {1, 1}; // not reached: the number lies below the count
}
} // namespace TimesFacts
