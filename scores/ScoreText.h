// The texts of the highscore table and of the player's name, as pure functions: the name
// sanitiser, the name editing (typed text and Backspace on UTF-8), the shown name and the
// display rows of the highscore panel.
#pragma once

#include <string>
#include <utility>

namespace ScoreText
{
// The longest name that still takes typed text, in bytes.
constexpr std::size_t kNameLimit = 14;
// The most bytes one text event of SDL carries (its buffer of 32 less the terminator).
constexpr std::size_t kLongestTextEvent = 31;
// The longest name the game can hold, and so the longest sanitised one: a name one byte
// under the limit takes a whole text event (an input method's word, pasted text).
constexpr std::size_t kLongestTypedName = kNameLimit - 1 + kLongestTextEvent;
// The longest shown text, in bytes (the rest of a 20-byte buffer).
constexpr std::size_t kShownBytes = 19;
// The name a game is stored under when the player's name is empty or has nothing to keep.
constexpr const char* kNoName = "noname";

// Keeps ASCII letters, digits and spaces and writes the German letters of UTF-8 in ASCII
// (ä ae, ö oe, ü ue, Ä Ae, Ö Oe, Ü Ue, ß ss); every other byte goes. kNoName when nothing
// is left. The result is never longer than the name.
std::string SanitizeName(const std::string& name);
// Appends typed text when the name holds fewer than 14 bytes; true when it was appended.
bool AppendTyped(std::string& name, const char* text);
// Removes the name's last character, all of its UTF-8 bytes; false when the name is empty.
bool EraseLastCharacter(std::string& name);
// The name as shown: at most 19 bytes, cut before a character that would not fit whole.
std::string ShownName(const std::string& name);
// One display row of the panel from the two columns of a result row.
std::pair<std::string, std::string> FormatRow(const char* name, const char* score);
} // namespace ScoreText
