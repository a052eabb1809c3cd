// PracticeFact: what the practice record keeps of one problem for one player: its kind and
// two numbers as shown, how often it was shown, answered and fell on a horse, and the sum
// and the slowest of its answer times. One game's counts travel to the database in it, and
// the counts of all games come back in it for the Lernstand page.
#pragma once

#include "game/ProblemKind.h"

#include <vector>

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
};

// One player's record of one kind as the Lernstand page reads it: the totals over every
// problem of the kind, and the problems of the page's range, the hardest first.
struct PracticeTotals
{
    long long m_facts = 0; // how many different problems
    long long m_shown = 0;
    long long m_answered = 0;
    long long m_fell = 0;
    long long m_totalMs = 0;
    std::vector<PracticeFact> m_listed;
};
