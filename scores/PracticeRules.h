// PracticeRules: what a game's practice may hold, the same for the game's connection and
// the score keeper (which trusts nothing its caller sends), and the one-word text form a
// fact travels in to the keeper: "kind,left,right,shown,answered,fell,totalMs,slowestMs".
#pragma once

#include "scores/PracticeFact.h"

#include <cstddef>
#include <string>

namespace PracticeRules
{
// The most different problems one store carries: every problem of every kind.
constexpr std::size_t kMostFacts = 20000;
// The most times one problem can be shown in one game: far more than any game lasts.
constexpr long long kMostShown = 100000;
// The longest answer time kept: an apple falls through the screen in about half a minute.
constexpr long long kLongestAnswerMs = 60000;
// The most rows a listing holds: one 10 x 10 table.
constexpr int kMostListed = 100;
// The largest number on either side of a sum's or a difference's table.
constexpr int kLargestRange = 99;

// True when the fact can come from one game: a problem the game makes, shown at least once
// and at most kMostShown times, answered and fell together at most as often as it was
// shown, and times that fit the answers (none without an answer, each within
// kLongestAnswerMs, the slowest within the sum).
bool IsPossible(const PracticeFact& fact);
// The two numbers the Lernstand's tables index a problem by: a sum's two numbers, a
// difference's result and subtrahend, a product's two factors, a quotient's result and
// divisor.
void TableNumbers(const PracticeFact& fact, int& row, int& column);

std::string ToWord(const PracticeFact& fact);
// Reads a word as ToWord writes it (decimal digits, no sign, no leading zeros); false for
// anything else. The fact is not checked beyond its form.
bool FromWord(const char* word, PracticeFact& fact);
} // namespace PracticeRules
