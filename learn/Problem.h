// Problem: one problem as an apple shows it, its kind and the numbers left and right of the
// sign ("12 - 5": PK_MINUS, 12, 5; "20 : 4": PK_DIVIDE, 20, 4), with its result and its
// text; and the problems a number range gives each kind, numbered, which is what Üben picks
// from. A range gives the problems the apples of that range can carry: sums of two numbers
// from 1 to the range, differences whose result and subtrahend are such numbers, and the
// facts of the kleines Einmaleins (TimesFacts.h) as products and as quotients.
#pragma once

#include "learn/ProblemKind.h"

#include <string>
#include <tuple>

struct Problem
{
    ProblemKind m_kind = PK_PLUS;
    int m_left = 0;
    int m_right = 0;

    bool operator<(const Problem& other) const
    {
        return std::tie(m_kind, m_left, m_right) <
               std::tie(other.m_kind, other.m_left, other.m_right);
    }
    bool operator==(const Problem& other) const
    {
        return m_kind == other.m_kind && m_left == other.m_left && m_right == other.m_right;
    }
    bool operator!=(const Problem& other) const { return !(*this == other); }
};

namespace Problems
{
// The answer the problem wants (0 for a division by 0, which no range gives).
int Result(const Problem& problem);
// The problem as the apple shows it, in Latin-1 like every text of the game ("7 + 3",
// "12 - 5", "7 \xb7 8", "56 : 8").
std::string Text(const Problem& problem);
// The problem with its answer ("7 \xb7 8 = 56").
std::string TextWithResult(const Problem& problem);

// How many problems of the kind the range gives (a range other than 20 or 99 counts as 10):
// 100, 400 and 9801 sums or differences; 27, 46 and 100 products or quotients.
int Count(ProblemKind kind, int range);
// The problem with the given number, 0 to Count - 1.
Problem At(ProblemKind kind, int range, int number);
// True when an apple of the range can carry the problem.
bool InRange(const Problem& problem, int range);
} // namespace Problems
