// Reading a run of decimal digits, held at a limit instead of overflowing.
#include "game/DecimalDigits.h"

namespace DecimalDigits
{
long long Read(const char*& text, long long limit)
{
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        // Once held at the limit the value stays there; it never grows past limit * 10 + 9.
        value = value * 10 + (*text - '0');
        if (value > limit)
        {
            value = limit;
        }
    }
    return value;
}
} // namespace DecimalDigits
