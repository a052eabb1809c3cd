// Learning: the rules of the learning state a problem keeps beside its counts, the same in
// the game, in the score database's two ways and in the simulated child. A Leitner box from
// 0 to kTopBox rises by one with a quick right answer (within kQuickMs); a slow right answer
// takes a known problem one box back; a miss (an apple that left play unanswered, on a horse
// or past the bottom) puts it into box 0, and it then needs two quick answers before it is
// caught up. A problem met for the first time starts in box 1, so one quick answer makes it
// known. Every change sets when the problem is due again, later the higher its box, and
// a problem that has just become known (box kKnownBox or more, nothing needed) notes when.
// The Lernstand's colours follow the state, so a problem missed long ago and answered
// quickly since is green again.
#pragma once

#include "learn/PracticeFact.h"

#include <ctime>

namespace Learning
{
// An answer within this time is quick.
constexpr long long kQuickMs = 5000;
constexpr int kTopBox = 5;
// From this box on, with no quick answer needed, a problem is known.
constexpr int kKnownBox = 2;
// Quick answers a problem needs after a miss.
constexpr int kNeedsAfterMiss = 2;
// The latest calendar second a state may name: the game's clock has 32 bits.
constexpr long long kLatestTime = 0xffffffffLL;
constexpr long long kDay = 24LL * 60 * 60;

// One game's outcome of an apple, as a fact's outcomes hold them.
constexpr char kQuick = 'q';
constexpr char kSlow = 's';
constexpr char kMissed = 'm';

enum EMastery
{
    MASTERY_NOT_MET, // grey: not met yet
    MASTERY_QUICK,   // green: known (answered quickly lately)
    MASTERY_SLOW,    // yellow: met, answered, but not yet quickly enough often
    MASTERY_PRACTISE // red ("noch üben"): missed, and not yet answered quickly since
};

// The outcome of an answer that took `ms` milliseconds.
char AnswerOutcome(long long ms);
// Moves the state by one outcome at calendar second `now`.
void Record(LearningState& state, char outcome, long long now);
// The seconds a problem in the box waits until it is due again.
long long DueAfter(int box);
// Known: box kKnownBox or more and no quick answer needed.
bool IsKnown(const LearningState& state);
// Due again at `now` (a problem that was never given a time is due).
bool IsDue(const LearningState& state, long long now);
// A state one of the rules above can make: every number within its bounds.
bool IsSound(const LearningState& state);

// The state a fact's counts speak for, where no state was kept: missed at least as often
// as answered (or never answered): a miss to catch up; never missed and every answer quick:
// known; otherwise answered, but not quickly. Due and learnt stay unknown (0).
LearningState FromCounts(const PracticeFact& fact);
// The fact's state: its own where it was kept, otherwise the one its counts speak for.
LearningState StateOf(const PracticeFact& fact);
// The Lernstand's colour of a fact: grey when it was never shown, otherwise by its state.
EMastery MasteryOf(const PracticeFact& fact);

// The start of the week `now` lies in: Monday, 0:00, local time, given as `local` (the
// broken-down local time of `now`).
long long WeekStart(long long now, const std::tm& local);
} // namespace Learning
