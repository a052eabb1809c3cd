// Reading the typed answer as a number.
#include "game/Answer.h"

#include <climits>

int ParseAnswer(const std::string& typed)
{
    long long value = 0;
    for (const char c : typed)
    {
        if (c < '0' || c > '9')
        {
            break;
        }
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
        {
            return INT_MAX;
        }
    }
    return static_cast<int>(value);
}
