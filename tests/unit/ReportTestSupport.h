// Shared helpers of the report and overview tests: a problem practised once with a given
// outcome, and how often a part stands in a text (the report's HTML).
#pragma once

#include "learn/PracticeFact.h"
#include "learn/ProblemKind.h"

#include <cstddef>
#include <string>

// One practised problem: "q" struck quickly (green), "s" slowly (yellow), "m" missed (red).
inline PracticeFact Practised(ProblemKind kind, int left, int right, const char* outcome)
{
    PracticeFact fact;
    fact.m_kind = kind;
    fact.m_left = left;
    fact.m_right = right;
    fact.m_outcomes = outcome;
    const bool answered = fact.m_outcomes != "m";
    fact.m_shown = 1;
    fact.m_answered = answered ? 1 : 0;
    fact.m_fell = answered ? 0 : 1;
    fact.m_totalMs = fact.m_outcomes == "q" ? 1200 : answered ? 7000 : 0;
    fact.m_slowestMs = fact.m_totalMs;
    return fact;
}

// How often `part` stands in `text`, overlapping ones counted.
inline std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    {
        ++count;
    }
    return count;
}
