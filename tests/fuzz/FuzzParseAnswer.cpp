// Fuzz target for ParseAnswer: the value of the leading digits, saturated at INT_MAX,
// compared with a reference that works on the digit string itself (no arithmetic overflow
// possible), for any bytes including embedded NULs.
#include "FuzzCheck.h"
#include "game/Answer.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// The leading digits without leading zeros, compared as decimal strings with INT_MAX.
int Reference(const std::string& typed)
{
    std::size_t end = 0;
    while (end < typed.size() && typed[end] >= '0' && typed[end] <= '9')
    {
        ++end;
    }
    std::size_t start = 0;
    while (start < end && typed[start] == '0')
    {
        ++start;
    }
    const std::string digits = typed.substr(start, end - start);
    const std::string max = std::to_string(INT_MAX);
    if (digits.size() > max.size() || (digits.size() == max.size() && digits > max))
    {
        return INT_MAX;
    }
    return digits.empty() ? 0 : std::stoi(digits);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string typed(reinterpret_cast<const char*>(data), size);
    const int value = ParseAnswer(typed);
    FUZZ_CHECK(value >= 0);
    FUZZ_CHECK(value == Reference(typed));
    return 0;
}
