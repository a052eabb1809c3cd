// Fuzz target for ScoreText::SanitizeName: any bytes give a non-empty name of ASCII
// letters, digits and spaces, which is the input's kept bytes in order, or "noname".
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
    for (const char c : input)
    {
        if (Kept(c))
        {
            expected.push_back(c);
        }
    }
    FUZZ_CHECK(name == (expected.empty() ? std::string("noname") : expected));
    // Sanitising is idempotent: what was stored comes out the same when stored again.
    FUZZ_CHECK(ScoreText::SanitizeName(name) == name);
    return 0;
}
