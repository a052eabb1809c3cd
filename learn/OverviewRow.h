// OverviewRow: one child's line of the overview for parents and teachers, as the practice
// record gives it: the name, when it last practised, and for each kind of problem how many
// of its problems are green, yellow and red (Learning::MasteryOf).
#pragma once

#include <array>
#include <string>

// How many problems of one kind have each colour of the Lernstand (grey ones are not met).
struct MasteryCounts
{
    int m_quick = 0;    // green, "schnell gewusst"
    int m_slow = 0;     // yellow, "gewusst, braucht Zeit"
    int m_practise = 0; // red, "noch üben"
};

struct OverviewRow
{
    std::string m_name;                   // as stored: the sanitised name
    long long m_seen = 0;                 // calendar seconds of its last practice (0: unknown)
    std::array<MasteryCounts, 4> m_kinds; // indexed by ProblemKind
};
