// Fuzz target for ScoreText::FormatRow, fed with the two columns of a result row as the
// database hands them over (NUL-terminated texts of any bytes, or a NULL column): the name
// text is the name's first 19 bytes, the score text is ":   " and a zero-padded number
// that is the column read like atoi, saturated at the int range (checked against strtoll).
#include "FuzzCheck.h"
#include "scores/ScoreText.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// The reference reading: the C library's strtoll (white space, a sign, digits; the long
// long range on overflow), clamped to the int range.
long long ReadLikeAtoi(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    // First byte: which columns are NULL. The rest: name, a NUL, score.
    const uint8_t nulls = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = rest.find('\0');
    const std::string name = rest.substr(0, split);
    const std::string score =
        split == std::string::npos ? std::string() : std::string(rest.c_str() + split + 1);

    const char* nameColumn = (nulls & 1) != 0 ? nullptr : name.c_str();
    const char* scoreColumn = (nulls & 2) != 0 ? nullptr : score.c_str();
    const auto row = ScoreText::FormatRow(nameColumn, scoreColumn);

    FUZZ_CHECK(row.first.size() <= 19);
    FUZZ_CHECK(row.second.size() <= 19);
    const std::string shownName = nameColumn != nullptr ? name.substr(0, 19) : std::string();
    FUZZ_CHECK(row.first == shownName);

    char expected[20];
    std::snprintf(expected, sizeof(expected), ":   %07lld",
                  scoreColumn != nullptr ? ReadLikeAtoi(score) : 0LL);
    FUZZ_CHECK(row.second.compare(0, 4, ":   ") == 0);
    FUZZ_CHECK(row.second == expected);
    return 0;
}
