// Tests of the score texts: the name sanitiser, name editing on UTF-8 bytes, the shown
// name and the display rows of the highscore panel.
#include "scores/ScoreText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
struct STextCase
{
    std::string input;
    std::string expected;
};

std::string Repeat(char c, std::size_t count)
{
    return std::string(count, c);
}

TEST(ScoreTextTest, SanitizeNameKeepsAsciiAndWritesGermanLettersWithout)
{
    const STextCase cases[] = {
        {"M\xC3\xBCller", "Mueller"},
        {"J\xC3\xB6rg", "Joerg"},
        {"K\xC3\xA4the Stra\xC3\x9F"
         "e",
         "Kaethe Strasse"},
        {"\xC3\x84nne \xC3\x96zil \xC3\x9C"
         "bel",
         "Aenne Oezil Uebel"},
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", "aeoeuess"}, // only German letters
        {"Fran\xC3\xA7ois", "Franois"},                   // other letters go, both bytes
        {"Zo\xC3\xAB \xE2\x82\xAC 5", "Zo  5"},           // and longer characters
        {"Gr\xC3", "Gr"},                                 // a lead byte cut off at the end
        {"\xC3\xC3\xBC", "ue"},                           // a stray lead before a whole letter
        {"\xBC\xC3", "noname"},                           // the bytes of a letter, not in order
        {"O'Brien", "OBrien"},
        {"Anna 2", "Anna 2"},
        {"AZaz09 ", "AZaz09 "},
        {"!!!", "noname"},
        {"\"`;-.,/@[{~", "noname"},
        {"A\tB\nC\rD\x7F"
         "E\x1B",
         "ABCDE"},                      // control characters, DEL
        {std::string("A\0B", 3), "AB"}, // an embedded NUL byte
        {"\xFF\x80Z", "Z"},
        {"", "noname"},
    };
    for (const STextCase& c : cases)
    {
        const std::string stored = ScoreText::SanitizeName(c.input);
        EXPECT_EQ(stored, c.expected) << "input: " << c.input;
        EXPECT_LE(stored.size(), std::max<std::size_t>(c.input.size(), 6)) << c.input;
        EXPECT_EQ(ScoreText::SanitizeName(stored), stored) << "stored again: " << stored;
    }
}

TEST(ScoreTextTest, AppendTypedTakesWholeTextWhileNameIsShorterThanLimit)
{
    std::string name = Repeat('a', 13);
    EXPECT_TRUE(ScoreText::AppendTyped(name, "b")); // the 14th byte
    EXPECT_EQ(name, Repeat('a', 13) + "b");
    EXPECT_FALSE(ScoreText::AppendTyped(name, "c")); // the 15th byte is refused
    EXPECT_EQ(name.size(), 14u);

    name = Repeat('a', 13);
    EXPECT_TRUE(ScoreText::AppendTyped(name, "\xC3\xA4")); // an umlaut at 13 bytes gives 15
    EXPECT_EQ(name, Repeat('a', 13) + "\xC3\xA4");

    name = Repeat('a', 12);
    EXPECT_TRUE(ScoreText::AppendTyped(name, "xyz")); // pasted text is not cut
    EXPECT_EQ(name.size(), 15u);

    name = "Anna";
    EXPECT_FALSE(ScoreText::AppendTyped(name, nullptr));
    EXPECT_EQ(name, "Anna");
}

TEST(ScoreTextTest, EraseLastCharacterRemovesWholeUtf8Characters)
{
    const STextCase cases[] = {
        {"Anna", "Ann"},
        {"M\xC3\xBC", "M"},               // 2-byte umlaut
        {"a\xE2\x82\xAC", "a"},           // 3-byte euro sign
        {"a\xF0\x9F\x98\x80", "a"},       // 4-byte emoji
        {"\xC3\xA4\xC3\xB6", "\xC3\xA4"}, // only the last of two umlauts
        {"x", ""},
    };
    for (const STextCase& c : cases)
    {
        std::string name = c.input;
        EXPECT_TRUE(ScoreText::EraseLastCharacter(name)) << "input: " << c.input;
        EXPECT_EQ(name, c.expected) << "input: " << c.input;
    }
}

TEST(ScoreTextTest, EraseLastCharacterOnInvalidBytesRemovesLittleAndStaysInBounds)
{
    const STextCase cases[] = {
        {"\x80", ""},                                 // a lone continuation byte
        {"\x80\x80\x80\x80\x80", "\x80\x80\x80\x80"}, // a run with no lead byte at all
        {"ab\x80\x80", "ab\x80"},                     // continuation bytes after ASCII
        {"a\xC3", "a"},                               // a stray lead byte
        {"a\xE2\x82", "a"},                           // a character cut short goes whole
        {"a\xC3\xA9\xA9", "a\xC3\xA9"},               // more continuation bytes than announced
        {"a\xFF\x80", "a\xFF"},                       // 0xFF leads nothing
        {"a\xF0\x80\x80\x80\x80", "a\xF0\x80\x80\x80"},
    };
    for (const STextCase& c : cases)
    {
        std::string name = c.input;
        EXPECT_TRUE(ScoreText::EraseLastCharacter(name));
        EXPECT_EQ(name, c.expected);
    }

    std::string empty;
    EXPECT_FALSE(ScoreText::EraseLastCharacter(empty));
    EXPECT_TRUE(empty.empty());
}

TEST(ScoreTextTest, ShownNameCutsAtNineteenBytesOnCharacterBoundary)
{
    const std::string umlaut = "\xC3\xBC";
    const std::string euro = "\xE2\x82\xAC";
    const STextCase cases[] = {
        {"Anna", "Anna"},
        {Repeat('a', 19), Repeat('a', 19)},
        {Repeat('a', 25), Repeat('a', 19)},
        {Repeat('a', 17) + umlaut + "b", Repeat('a', 17) + umlaut}, // ends on a boundary
        {Repeat('a', 18) + umlaut, Repeat('a', 18)},                // umlaut across byte 19
        {Repeat('a', 17) + euro, Repeat('a', 17)},                  // euro at bytes 17..19
        {Repeat('a', 18) + euro, Repeat('a', 18)},
        {Repeat('a', 16) + euro + "b", Repeat('a', 16) + euro},
        // Invalid: continuation bytes at byte 19 that no lead byte covers.
        {Repeat('a', 17) + "\xC3\xA9\x80\x80", Repeat('a', 17) + "\xC3\xA9"},
        {Repeat('a', 12) + Repeat('\x80', 10), Repeat('a', 12) + Repeat('\x80', 7)},
    };
    for (const STextCase& c : cases)
    {
        EXPECT_EQ(ScoreText::ShownName(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(ScoreTextTest, FormatRowFormatsNameAndScoreColumns)
{
    struct SRowCase
    {
        const char* name;
        const char* score;
        std::string shownName;
        std::string shownScore;
    };
    const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const SRowCase cases[] = {
        {"Anna", "500", "Anna", ":   0000500"},
        {"Bob", "12345678", "Bob", ":   12345678"},
        {"Neg", "-12", "Neg", ":   -000012"},
        {"Junk", "abc", "Junk", ":   0000000"},
        {"Space", " \t42", "Space", ":   0000042"},
        {"Plus", "+7x9", "Plus", ":   0000007"},
        {"Huge", "99999999999999999999", "Huge", ":   2147483647"},
        {"Tiny", "-99999999999999999999", "Tiny", ":   -2147483648"},
        {"Min", "-2147483648", "Min", ":   -2147483648"},
        {name25.c_str(), "1", "ABCDEFGHIJKLMNOPQRS", ":   0000001"},
        {nullptr, nullptr, "", ":   0000000"},
    };
    for (const SRowCase& c : cases)
    {
        const auto row = ScoreText::FormatRow(c.name, c.score);
        EXPECT_EQ(row.first, c.shownName);
        EXPECT_EQ(row.second, c.shownScore) << "score: " << (c.score ? c.score : "(null)");
    }
}
} // namespace
