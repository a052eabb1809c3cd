// Fuzz target for ScoreText::SanitizeName: any bytes give a non-empty name of ASCII
// letters, digits and spaces, which is the input's kept bytes in order with the German
// letters of UTF-8 written in ASCII ("\xC3\xBC" as "ue"), or "noname".
#include "FuzzCheck.h"
#include "scores/ScoreText.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
bool Kept(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
}

// The German letters, UTF-8 and as written without them.
struct Spelling
{
    const char* utf8;
    const char* ascii;
};
constexpr Spelling kSpellings[] = {
    {"\xC3\xA4", "ae"}, {"\xC3\xB6", "oe"}, {"\xC3\xBC", "ue"}, {"\xC3\x84", "Ae"},
    {"\xC3\x96", "Oe"}, {"\xC3\x9C", "Ue"}, {"\xC3\x9F", "ss"},
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string name = ScoreText::SanitizeName(input);

    FUZZ_CHECK(!name.empty());
    for (const char c : name)
    {
        FUZZ_CHECK(Kept(c));
    }
    std::string expected;
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        if (Kept(input[i]))
        {
            expected.push_back(input[i]);
            continue;
        }
        for (const Spelling& spelling : kSpellings)
        {
            if (input.compare(i, 2, spelling.utf8) == 0)
            {
                expected += spelling.ascii;
                ++i;
                break;
            }
        }
    }
    FUZZ_CHECK(name.size() <= (input.size() < 6 ? 6 : input.size()));
    FUZZ_CHECK(name == (expected.empty() ? std::string("noname") : expected));
    // Sanitising is idempotent: what was stored comes out the same when stored again.
    FUZZ_CHECK(ScoreText::SanitizeName(name) == name);
    return 0;
}
