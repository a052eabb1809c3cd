// PracticeRules: what a game's practice may hold and what a kept record may hold, the same
// for the game's connection, the score keeper (which trusts nothing its caller sends) and
// the Windows setup's repair (which trusts nothing a player wrote into the file); how one
// game's practice of a problem is added to the record; and the one-word text form a fact
// travels in to the keeper: "kind,left,right,shown,answered,fell,totalMs,slowestMs" and,
// where the game gives them, ",outcomes" (one letter an outcome, Learning.h).
#pragma once

#include "learn/PracticeFact.h"

#include <cstddef>
#include <string>
#include <vector>

namespace PracticeRules
{
// The most apples one game can show. Play runs only while the help page is hidden; apples
// come every 3.5 s at first, half a second sooner every 90 s down to 0.5 s (and never faster
// in Üben): 287 apples in the first nine minutes, then two a second. A game of an hour and a
// half of play, far longer than any child keeps both horses standing at that pace, shows
// 287 + 2 * (5400 - 540) = 10007.
constexpr long long kMostApplesPerGame = 10007;
// The most times one problem can be shown in one game.
constexpr long long kMostShown = kMostApplesPerGame;
// The longest answer time kept: an apple falls through the screen in about half a minute.
constexpr long long kLongestAnswerMs = 60000;
// The most times a kept record counts one problem as shown: ten thousand games of it.
constexpr long long kMostKeptShown = 100000000;
// The most rows a listing holds: one 10 x 10 table.
constexpr int kMostListed = 100;
// The largest number on either side of a sum's or a difference's table.
constexpr int kLargestRange = 99;

// True when the problem is one the game makes.
bool IsProblem(ProblemKind kind, int left, int right);
// True when the fact can come from one game: a problem the game makes, shown at least once
// and at most kMostShown times, answered and fell together at most as often as it was
// shown, times that fit the answers (none without an answer, each within
// kLongestAnswerMs, the slowest within the sum) and, where given, outcomes that fit the
// counts (an answer for each one answered, a miss at least for each fall, no more outcomes
// than showings).
bool IsPossible(const PracticeFact& fact);
// True when the facts can be one game's practice: each possible, no problem twice, and no
// more apples than one game can show.
bool IsPossibleGame(const std::vector<PracticeFact>& facts);
// The fact's outcomes in order; where the game gave none (a fact of counts only), those
// its counts speak for: its falls as misses, then its answers, quick when the slowest was.
std::string OutcomesOf(const PracticeFact& fact);

// True when a kept record of a problem (read back from the database, which other players
// may have written) is one the rules can make: a problem the game makes, counts within
// kMostKeptShown that fit together, times that fit the answers, a sound learning state and
// calendar times the game's clock can give. Anything else is skipped and removed.
bool IsSound(const PracticeFact& fact);
// The kept record of a problem after one game's practice of it, at calendar second `now`:
// the counts added (never beyond kMostKeptShown), the slowest time the slower of the two,
// the game's outcomes moving the learning state (a problem with no outcome yet takes the
// state its counts speak for), and seen at `now`.
PracticeFact Added(const PracticeFact& kept, const PracticeFact& game, long long now);
// Two kept records of the same problem as one (the same name stored from two accounts):
// the counts added as above, and the state of the one seen later.
PracticeFact Joined(const PracticeFact& first, const PracticeFact& second);

// The two numbers the Lernstand's tables index a problem by: a sum's two numbers, a
// difference's result and subtrahend, a product's two factors, a quotient's result and
// divisor.
void TableNumbers(const PracticeFact& fact, int& row, int& column);

std::string ToWord(const PracticeFact& fact);
// Reads a word as ToWord writes it (decimal digits, no sign, no leading zeros, outcomes of
// the three letters); false for anything else. The fact is not checked beyond its form.
bool FromWord(const char* word, PracticeFact& fact);
} // namespace PracticeRules
