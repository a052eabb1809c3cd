// PracticeFact: what the practice record keeps of one problem for one player: its kind and
// two numbers as shown, how often it was shown, answered and fell on a horse, and the sum
// and the slowest of its answer times. One game's counts travel to the database in it, and
// the counts of all games come back in it for the Lernstand page.
#pragma once

#include "game/ProblemKind.h"

#include <vector>

struct PracticeFact
{
    ProblemKind kind = PK_PLUS;
    int left = 0;
    int right = 0;
    long long shown = 0;
    long long answered = 0; // struck by the player's answer
    long long fell = 0;     // reached a horse
    long long totalMs = 0;  // the answer times' sum
    long long slowestMs = 0;
};

// One player's record of one kind as the Lernstand page reads it: the totals over every
// problem of the kind, and the problems of the page's range, the hardest first.
struct PracticeTotals
{
    long long facts = 0; // how many different problems
    long long shown = 0;
    long long answered = 0;
    long long fell = 0;
    long long totalMs = 0;
    std::vector<PracticeFact> listed;
};
