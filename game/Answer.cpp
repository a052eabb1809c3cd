// Reading the typed answer as a number.
#include "game/Answer.h"

#include "game/DecimalDigits.h"

#include <climits>

int ParseAnswer(const std::string& typed)
{
    // Digits from the first character on, nothing before them.
    const char* text = typed.c_str();
    return static_cast<int>(DecimalDigits::Read(text, INT_MAX));
}
