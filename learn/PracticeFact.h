// PracticeFact: what the practice record keeps of one problem for one player: its kind and
// two numbers as shown, how often it was shown, answered and fell on a horse, the sum and
// the slowest of its answer times, and its learning state (Learning.h): a box, how many
// quick answers it still needs after a miss, when it is due again, since when it is known.
// One game's counts travel to the database in it, with the game's outcomes of the problem in
// order; the record's counts and state come back in it for the Lernstand page and Üben.
#pragma once

#include "learn/ProblemKind.h"

#include <string>
#include <vector>

// How well a child knows one problem lately (the rules are Learning.h).
struct LearningState
{
    int m_box = 0;          // 0 to Learning::kTopBox
    int m_needs = 0;        // quick answers still needed after a miss, 0 to 2
    long long m_due = 0;    // calendar seconds from which it is due again
    long long m_learnt = 0; // calendar seconds when it last became known (0: never)
    // False for a fact of which only the counts are known (one made up in a test, or read
    // from a record before the state was kept): its state is then read off the counts.
    bool m_recorded = false;
};

struct PracticeFact
{
    ProblemKind m_kind = PK_PLUS;
    int m_left = 0;
    int m_right = 0;
    long long m_shown = 0;
    long long m_answered = 0; // struck by the player's answer
    long long m_fell = 0;     // reached a horse
    long long m_totalMs = 0;  // the answer times' sum
    long long m_slowestMs = 0;
    // One game's outcomes of the problem in order (Learning::kQuick, kSlow, kMissed); empty
    // for a fact of which only the counts are known.
    std::string m_outcomes;
    LearningState m_state;
    long long m_seen = 0; // calendar seconds of the last store that touched it (0: unknown)
};

// One player's record of one kind as the Lernstand page reads it: the totals over every
// problem of the kind, the problems of the page's range, the hardest first, and how many of
// the range's problems became known since a given time.
struct PracticeTotals
{
    long long m_facts = 0; // how many different problems
    long long m_shown = 0;
    long long m_answered = 0;
    long long m_fell = 0;
    long long m_totalMs = 0;
    long long m_learntSince = 0;
    std::vector<PracticeFact> m_listed;
};
