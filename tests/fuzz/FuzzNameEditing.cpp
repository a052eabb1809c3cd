// Fuzz target for the name editing on the start page: a sequence of typed texts (as SDL's
// text events carry them, at most 31 bytes of any value), Backspaces and shown-name cuts,
// read from the input. After each step the name editing keeps its promises: typed text is
// taken whole while the name is under 14 bytes, Backspace removes 1 to 4 bytes from the
// end (exactly one character of well-formed UTF-8), and the shown name is a prefix of at
// most 19 bytes that keeps well-formed UTF-8 well-formed.
#include "FuzzCheck.h"
#include "scores/ScoreText.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
std::size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
    {
        return 1;
    }
    if (lead >= 0xC0 && lead <= 0xDF)
    {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF7)
    {
        return 4;
    }
    return 0; // a continuation byte or F8..FF leads nothing
}

bool IsContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// Whole characters only: each lead byte followed by exactly the continuations it announces.
bool WellFormed(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const std::size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
        if (length == 0 || i + length > text.size())
        {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k)
        {
            if (!IsContinuation(static_cast<unsigned char>(text[i + k])))
            {
                return false;
            }
        }
        i += length;
    }
    return true;
}

bool IsPrefix(const std::string& prefix, const std::string& text)
{
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

void CheckShownName(const std::string& name)
{
    const std::string shown = ScoreText::ShownName(name);
    FUZZ_CHECK(shown.size() <= ScoreText::kShownBytes);
    FUZZ_CHECK(IsPrefix(shown, name));
    if (name.size() <= ScoreText::kShownBytes)
    {
        FUZZ_CHECK(shown == name);
    }
    else
    {
        // At most the three bytes of a character that does not fit whole are left out.
        FUZZ_CHECK(shown.size() + 3 >= ScoreText::kShownBytes);
    }
    if (WellFormed(name))
    {
        FUZZ_CHECK(WellFormed(shown));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string name;
    std::size_t i = 0;
    while (i < size)
    {
        const uint8_t op = data[i++];
        const std::string before = name;
        switch (op % 3)
        {
        case 0:
        {
            // A text event: up to 31 bytes, ending at the first NUL like a C string.
            std::size_t length = i < size ? data[i++] % 32 : 0;
            if (length > size - i)
            {
                length = size - i;
            }
            const std::string chunk(reinterpret_cast<const char*>(data + i), length);
            i += length;
            const std::string text = chunk.substr(0, chunk.find('\0'));
            const bool taken = ScoreText::AppendTyped(name, text.c_str());
            FUZZ_CHECK(taken == (before.size() < ScoreText::kNameLimit));
            FUZZ_CHECK(name == (taken ? before + text : before));
            // The score keeper takes every name the game can hold, once sanitised.
            FUZZ_CHECK(name.size() <= ScoreText::kLongestTypedName);
            FUZZ_CHECK(ScoreText::SanitizeName(name).size() <= ScoreText::kLongestTypedName);
            break;
        }
        case 1:
        {
            const bool erased = ScoreText::EraseLastCharacter(name);
            FUZZ_CHECK(erased == !before.empty());
            FUZZ_CHECK(IsPrefix(name, before));
            const std::size_t removed = before.size() - name.size();
            FUZZ_CHECK(erased ? removed >= 1 && removed <= 4 : removed == 0);
            if (erased && WellFormed(before))
            {
                // Exactly the last character: what is left is whole, and the removed bytes
                // start with a lead byte.
                FUZZ_CHECK(WellFormed(name));
                FUZZ_CHECK(SequenceLength(static_cast<unsigned char>(before[name.size()])) ==
                           removed);
            }
            break;
        }
        default:
            FUZZ_CHECK(!ScoreText::AppendTyped(name, nullptr));
            FUZZ_CHECK(name == before);
            break;
        }
        CheckShownName(name);
    }
    return 0;
}
