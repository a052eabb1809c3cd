// ScoreText: the player's name (sanitiser, typed text, Backspace on UTF-8, the shown name)
// and the display rows of the highscore panel, as pure functions on byte strings.
#include "scores/ScoreText.h"

#include "game/DecimalDigits.h"

#include <climits>
#include <cstdio>

namespace
{
constexpr std::size_t kRowBufferSize = 20;

bool IsContinuationByte(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// How many continuation bytes a lead byte announces; 0 for bytes that lead no sequence.
std::size_t AnnouncedContinuations(unsigned char lead)
{
    if (lead >= 0xC0 && lead <= 0xDF)
    {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF7)
    {
        return 3;
    }
    return 0;
}

// The German letters outside ASCII, as two UTF-8 bytes (all lead with C3), written as
// German writes them without: "ä" as "ae", "ß" as "ss". nullptr for any other pair.
const char* GermanSpelling(char lead, char next)
{
    if (static_cast<unsigned char>(lead) != 0xC3)
    {
        return nullptr;
    }
    switch (static_cast<unsigned char>(next))
    {
    case 0xA4:
        return "ae";
    case 0xB6:
        return "oe";
    case 0xBC:
        return "ue";
    case 0x84:
        return "Ae";
    case 0x96:
        return "Oe";
    case 0x9C:
        return "Ue";
    case 0x9F:
        return "ss";
    default:
        return nullptr;
    }
}

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal integer like atoi (white space, sign, digits), saturating at the int
// range instead of overflowing; text without digits gives 0.
int ParseScore(const char* text)
{
    if (text == nullptr)
    {
        return 0;
    }
    while (IsCSpace(*text))
    {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-')
    {
        negative = *text == '-';
        ++text;
    }
    // The magnitude is held at INT_MAX + 1 at most, which is where INT_MIN saturates.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    const long long value = DecimalDigits::Read(text, limit);
    return static_cast<int>(negative ? -value : value);
}
} // namespace

namespace ScoreText
{
std::string SanitizeName(const std::string& name)
{
    std::string kept;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || digit || c == ' ')
        {
            kept.push_back(c);
            continue;
        }
        const char* spelled = i + 1 < name.size() ? GermanSpelling(c, name[i + 1]) : nullptr;
        if (spelled != nullptr)
        {
            kept += spelled;
            ++i;
        }
    }
    return kept.empty() ? std::string(kNoName) : kept;
}

bool AppendTyped(std::string& name, const char* text)
{
    if (text == nullptr || name.size() >= kNameLimit)
    {
        return false;
    }
    name += text;
    return true;
}

bool EraseLastCharacter(std::string& name)
{
    if (name.empty())
    {
        return false;
    }
    std::size_t run = 0;
    while (run < name.size() &&
           IsContinuationByte(static_cast<unsigned char>(name[name.size() - 1 - run])))
    {
        ++run;
    }
    // A whole (or cut-short) character: its lead byte and no more continuation bytes
    // than the lead announces. Anything else is a stray byte and goes alone.
    if (run > 0 && run < name.size())
    {
        const auto lead = static_cast<unsigned char>(name[name.size() - 1 - run]);
        if (run <= AnnouncedContinuations(lead))
        {
            name.erase(name.size() - 1 - run);
            return true;
        }
    }
    name.pop_back();
    return true;
}

std::string ShownName(const std::string& name)
{
    if (name.size() <= kShownBytes)
    {
        return name;
    }
    // Byte kShownBytes is the first one that does not fit. When it continues a character,
    // that character starts at most three bytes earlier, at its lead byte.
    std::size_t cut = kShownBytes;
    std::size_t steps = 0;
    while (cut > 0 && steps < 3 && IsContinuationByte(static_cast<unsigned char>(name[cut])))
    {
        --cut;
        ++steps;
    }
    if (steps == 0 || AnnouncedContinuations(static_cast<unsigned char>(name[cut])) < steps)
    {
        cut = kShownBytes; // Byte kShownBytes belongs to no character: cut at the limit.
    }
    return name.substr(0, cut);
}

std::pair<std::string, std::string> FormatRow(const char* name, const char* score)
{
    char nameText[kRowBufferSize];
    std::snprintf(nameText, sizeof(nameText), "%s", name != nullptr ? name : "");
    char scoreText[kRowBufferSize];
    std::snprintf(scoreText, sizeof(scoreText), ":   %07d", ParseScore(score));
    return {nameText, scoreText};
}
} // namespace ScoreText
